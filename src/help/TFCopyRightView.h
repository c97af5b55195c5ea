// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about box.
#include "ui/qt/QtUi.h"
#include "help/TFCopyRight.h"

#include <QDialog>

// Declares the dialog that shows a TFCopyRight object; it holds that object by reference, so the
// object must outlive it, while its labels and button are Qt children.
class QLabel;
class QPushButton;

namespace vardo {

class TFCopyRightView : public QDialog, public WindowView {
 public:
  explicit TFCopyRightView(TFCopyRight& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;

 private:
  TFCopyRight& window_;
  QLabel* title_;
  QLabel* versCaption_;
  QLabel* vers_;
  QLabel* devices_;
  QPushButton* ok_;
};

}  // namespace vardo
