// SPDX-License-Identifier: GPL-3.0-or-later
// The AVR dialogs' views under the offscreen platform: what Return and Escape do in them.
#include "app/QtTestApp.h"

#include "avr/AvrDialogsView.h"
#include "ui/qt/QtUi.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace vardo::test {
namespace {

class AvrDialogsViewTest : public ::testing::Test {
 protected:
  AvrDialogsViewTest() { qtTestApp(); }
  ~AvrDialogsViewTest() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  }
  QWidget* shown(Window& window) {
    WindowView* view = qtUi.viewOf(window);
    EXPECT_NE(view, nullptr);
    view->syncFromState();
    view->widget()->show();
    QApplication::processEvents();
    return view->widget();
  }
  static void press(QWidget* w, int key) {
    QWidget* target = w->focusWidget() ? w->focusWidget() : w;
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
  }

  QtUi qtUi;
  AvrDialogs dialogs;
  AvrDialogsView views{dialogs, qtUi, nullptr};
};

TEST_F(AvrDialogsViewTest, ReturnInTheProgrammingDialogOpensNothing) {
  dialogs.ProgAvr.BtnSetSerNr.visible = true;  // an image with a serial-number area
  // Should a dialog open after all, it is closed again and counted, so that the test fails
  // instead of waiting.
  int opened = 0;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&opened] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ++opened;
      modal->close();
    }
  });
  guard.start(50);
  QWidget* w = shown(dialogs.ProgAvr);
  for (QPushButton* b : w->findChildren<QPushButton*>()) {
    if (b->window() == w) {
      EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    }
  }
  auto* focus = qobject_cast<QCheckBox*>(w->focusWidget());
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->text(), "Datei neu laden");
  press(w, Qt::Key_Return);
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(dialogs.SetBlSerNr.visible);
  EXPECT_TRUE(w->isVisible());
  // The guard does catch a dialog that opens: the serial-number button opens one.
  for (QPushButton* b : w->findChildren<QPushButton*>()) {
    if (b->text() == "Ser.Nr. einstellen") b->click();
  }
  QApplication::processEvents();
  EXPECT_EQ(opened, 1);
}

// The cancel button of compare and read-back shows only while they run and ends the run.
TEST_F(AvrDialogsViewTest, TheChipDialogsOfferCancelWhileTheyRun) {
  dialogs.VerifyAvr.FORMSHOW();
  QWidget* w = shown(dialogs.VerifyAvr);
  auto cancelButton = [w]() -> QPushButton* {
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
      if (b->text() == "Abbrechen") return b;
    }
    return nullptr;
  };
  ASSERT_NE(cancelButton(), nullptr);
  EXPECT_FALSE(cancelButton()->isVisible());
  dialogs.VerifyAvr.RUNNING = true;
  dialogs.VerifyAvr.BtnCancel.visible = true;
  qtUi.refresh(dialogs.VerifyAvr);
  ASSERT_TRUE(cancelButton()->isVisible());
  cancelButton()->click();
  EXPECT_TRUE(dialogs.VerifyAvr.CANCELFLG);
  dialogs.VerifyAvr.RUNNING = false;
}

TEST_F(AvrDialogsViewTest, TheChipDialogsIgnoreEscapeWhileTheyRun) {
  for (auto [window, running] : {std::pair<Window*, bool*>{&dialogs.VerifyAvr, &dialogs.VerifyAvr.RUNNING},
                                 std::pair<Window*, bool*>{&dialogs.ReadAvr, &dialogs.ReadAvr.RUNNING}}) {
    SCOPED_TRACE(window->windowName());
    *running = true;
    QWidget* w = shown(*window);
    press(w, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    *running = false;
    press(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
  }
}

}  // namespace
}  // namespace vardo::test
