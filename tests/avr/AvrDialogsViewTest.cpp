// SPDX-License-Identifier: GPL-3.0-or-later
// The AVR dialogs' views under the offscreen platform: what Return and Escape do in them.
#include "app/QtTestApp.h"

#include "avr/AvrDialogsView.h"
#include "ui/qt/QtUi.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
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

// The longest result lines and a cause under them wrap in the dialogs' width: every word shows.
TEST_F(AvrDialogsViewTest, LongResultsAndTheirCausesWrapInsteadOfBeingCut) {
  const std::string blank =
      "Der Prozessor lieferte nur leere Bytes: er ist leer oder gegen Auslesen geschützt (Lock-Bits)";
  const std::string cause =
      "Nur 8192 Bytes wurden gelesen (Prozessor ATMEGA 8), aber der Info-Block der Daten nennt ATMEGA 128 mit "
      "131072 Bytes: der Chip kann mehr enthalten. Prozessor ATMEGA 128 einstellen und neu einlesen.";
  struct Shown {
    Window& window;
    avr::Label& info;
    avr::Label& cause;
  };
  for (const Shown& d : {Shown{dialogs.ReadAvr, dialogs.ReadAvr.LInfo, dialogs.ReadAvr.LCause},
                         Shown{dialogs.ProgAvr, dialogs.ProgAvr.LInfo, dialogs.ProgAvr.LCause}}) {
    SCOPED_TRACE(d.window.windowName());
    d.info.caption = blank;
    d.cause.caption = cause;
    d.cause.visible = true;
    QWidget* w = shown(d.window);
    w->resize(1, 1);  // as small as the dialog lets itself be made
    QApplication::processEvents();
    int found = 0;
    for (QLabel* label : w->findChildren<QLabel*>()) {
      const std::string text = label->text().toStdString();
      if (text != blank && text != cause) continue;
      ++found;
      EXPECT_TRUE(label->isVisible());
      EXPECT_TRUE(label->wordWrap()) << text;
      // Tall enough for its wrapped lines, and no wider than the dialog.
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << text;
      EXPECT_LE(label->geometry().right(), w->width()) << text;
    }
    EXPECT_EQ(found, 2);
    w->hide();
  }
}

}  // namespace
}  // namespace vardo::test
