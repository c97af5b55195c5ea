// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/AvrDialogsView.h"

namespace vardo {

// Creates a view for each AVR dialog and registers it under its dialog object; the destructor
// undoes the registrations before the views go.
AvrDialogsView::AvrDialogsView(AvrDialogs& dialogs, QtUi& ui, QWidget* parent)
    : dialogs_(dialogs), ui_(ui) {
  progAvr_ = std::make_unique<TProgAvrView>(dialogs_.ProgAvr, parent);
  // The serial-number dialog opens over the programming dialog.
  setBlSerNr_ = std::make_unique<TFSetBlSerNrView>(dialogs_.SetBlSerNr, progAvr_.get());
  verifyAvr_ = std::make_unique<TVerifyAvrView>(dialogs_.VerifyAvr, parent);
  readAvr_ = std::make_unique<TFReadAvrView>(dialogs_.ReadAvr, parent);
  ui_.registerView(dialogs_.ProgAvr, *progAvr_);
  ui_.registerView(dialogs_.SetBlSerNr, *setBlSerNr_);
  ui_.registerView(dialogs_.VerifyAvr, *verifyAvr_);
  ui_.registerView(dialogs_.ReadAvr, *readAvr_);
}

AvrDialogsView::~AvrDialogsView() {
  ui_.unregisterView(dialogs_.ReadAvr);
  ui_.unregisterView(dialogs_.VerifyAvr);
  ui_.unregisterView(dialogs_.SetBlSerNr);
  ui_.unregisterView(dialogs_.ProgAvr);
  // This view has the programming view as its parent, so it must go first. Otherwise the parent
  // would delete it and the unique_ptr would delete it again.
  setBlSerNr_.reset();
  progAvr_.reset();
}

}  // namespace vardo
