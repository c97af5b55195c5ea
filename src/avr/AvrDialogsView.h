// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The views of the AVR dialogs, registered with the Qt Ui for as long as this object lives.
#include "ui/qt/QtUi.h"
#include "avr/ProgMenuCommands.h"
#include "avr/TFReadAvrView.h"
#include "avr/TFSetBlSerNrView.h"
#include "avr/TProgAvrView.h"
#include "avr/TVerifyAvrView.h"

#include <memory>

namespace vardo {

class AvrDialogsView {
 public:
  AvrDialogsView(AvrDialogs& dialogs, QtUi& ui, QWidget* parent);
  ~AvrDialogsView();
  AvrDialogsView(const AvrDialogsView&) = delete;
  AvrDialogsView& operator=(const AvrDialogsView&) = delete;

 private:
  AvrDialogs& dialogs_;
  QtUi& ui_;
  std::unique_ptr<TProgAvrView> progAvr_;
  std::unique_ptr<TFSetBlSerNrView> setBlSerNr_;
  std::unique_ptr<TVerifyAvrView> verifyAvr_;
  std::unique_ptr<TFReadAvrView> readAvr_;
};

}  // namespace vardo
