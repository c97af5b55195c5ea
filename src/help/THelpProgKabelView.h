// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cable pin-out window: a table of the six lines and drawings of the three connectors.
#include "ui/qt/QtUi.h"
#include "help/THelpProgKabel.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace vardo {

// Draws the programmer plug, the needle adapter and the Sub-D socket with their used pins.
class CableDrawing : public QWidget {
 public:
  explicit CableDrawing(THelpProgKabel& window, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {640, 230}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  THelpProgKabel& window_;
};

class THelpProgKabelView : public QDialog, public WindowView {
 public:
  explicit THelpProgKabelView(THelpProgKabel& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;

 private:
  THelpProgKabel& window_;
  QLabel* title_;
  QLabel* headers_[4];
  CableDrawing* drawing_;
  QPushButton* ok_;
};

}  // namespace vardo
