// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt Ui: message boxes of each kind and button set, file dialogs, the busy cursor and modal
// windows through their registered views.
#include "QtTestApp.h"

#include "ui/qt/QtLanguage.h"
#include "ui/qt/QtUi.h"
#include "help/THelpProgKabel.h"
#include "help/THelpProgKabelView.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vardo::test {
namespace {

// Runs `act` on the modal widget as soon as one is open.
void whenModal(std::function<void(QWidget*)> act) {
  // The calls under test block in a modal event loop, so this must be armed before them: the timer
  // then fires inside that loop. It lives on the heap because this function returns long before
  // the first tick.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      // Stopped before `act`, so the action runs once even if it processes events itself.
      // deleteLater is needed because the timer is still emitting the signal that called this
      // lambda.
      timer->stop();
      timer->deleteLater();
      act(w);
    }
  });
  timer->start();
}

// One row of the table: the request made to the Ui, the icon the box must carry, the Qt button to
// press and the answer the Ui must translate it into.
struct BoxCase {
  MsgKind kind;
  Buttons buttons;
  QMessageBox::Icon icon;
  QMessageBox::StandardButton press;
  Button expected;
};

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {
 protected:
  // Widgets need a QApplication, and the fixture is constructed before the test body runs.
  MessageBoxes() { qtTestApp(); }
};

TEST_P(MessageBoxes, KindButtonsAndAnswer) {
  const BoxCase& c = GetParam();
  QtUi ui;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttonCount = 0;
  QString text;
  // Capturing locals by reference works because messageBox returns only after the click below has
  // closed the box.
  whenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    icon = box->icon();
    text = box->text();
    buttonCount = int(box->buttons().size());
    // Clicked last: the click ends the box, so everything to be compared is copied out before it.
    box->button(c.press)->click();
  });
  EXPECT_EQ(ui.messageBox(c.kind, "Sind Sie sicher ?", c.buttons, ""), c.expected);
  EXPECT_EQ(icon, c.icon);
  EXPECT_EQ(text, "Sind Sie sicher ?");
  // Ok has one button, YesNoCancel three, and the remaining sets in the table, YesNo and OkCancel,
  // two.
  EXPECT_EQ(buttonCount, c.buttons == Buttons::Ok ? 1 : c.buttons == Buttons::YesNoCancel ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxes,
    ::testing::Values(
        BoxCase{MsgKind::Error, Buttons::Ok, QMessageBox::Critical, QMessageBox::Ok, Button::Ok},
        BoxCase{MsgKind::Information, Buttons::YesNo, QMessageBox::Information, QMessageBox::Yes, Button::Yes},
        BoxCase{MsgKind::Confirmation, Buttons::YesNo, QMessageBox::Question, QMessageBox::No, Button::No},
        BoxCase{MsgKind::Warning, Buttons::OkCancel, QMessageBox::Warning, QMessageBox::Cancel, Button::Cancel},
        BoxCase{MsgKind::Plain, Buttons::YesNoCancel, QMessageBox::NoIcon, QMessageBox::Cancel, Button::Cancel}));

TEST(QtUi, TheHourglassNeverStandsOverAMessageBox) {
  qtTestApp();
  QtUi ui;
  ui.setBusyCursor(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  // Starts as true so that the test also fails if the action never ran.
  bool busyDuringBox = true;
  whenModal([&](QWidget* w) {
    busyDuringBox = QApplication::overrideCursor() != nullptr;
    static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
  });
  ui.messageBox(MsgKind::Error, "x", Buttons::Ok, "");
  EXPECT_FALSE(busyDuringBox);
  EXPECT_NE(QApplication::overrideCursor(), nullptr);  // back after the box
  // Qt keeps override cursors on a stack. One call must empty it, which fails if the box had put
  // back more than it took away.
  ui.setBusyCursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtUi, FileDialogsOpenInTheGivenFolderWithTheFilter) {
  qtTestApp();
  QtUi ui;
  FileDialogRequest request;
  request.initialDir = "/tmp";
  request.filter = "Intel HEX files (*.hex);;All files (*)";
  request.selectedFilter = "All files (*)";
  QString directory;
  QStringList filters;
  QString selected;
  // Starts with the value the test rejects, so an action that never ran cannot pass.
  bool asksBeforeOverwrite = true;
  whenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    directory = dialog->directory().absolutePath();
    filters = dialog->nameFilters();
    selected = dialog->selectedNameFilter();
    asksBeforeOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    dialog->reject();
  });
  // The rejected dialog comes back as an empty optional, not as an empty file name.
  EXPECT_FALSE(ui.saveFileDialog(request).has_value());
  EXPECT_EQ(directory, "/tmp");
  EXPECT_EQ(filters, (QStringList{"Intel HEX files (*.hex)", "All files (*)"}));
  EXPECT_EQ(selected, "All files (*)");
  // The commands ask before a file is replaced, through the Ui: the dialog does not ask again.
  EXPECT_FALSE(asksBeforeOverwrite);
}

TEST(QtUi, ModalWindowsReturnWhenTheirOkButtonHidesThem) {
  qtTestApp();
  QtUi ui;
  THelpProgKabel window;
  THelpProgKabelView view(window);
  // The window is only the model; showWindow needs the view registered for it beforehand.
  ui.registerView(window, view);
  int activations = 0;
  ui.onModalWindowsClosed = [&] { ++activations; };
  window.SETLANGUAGE(2);
  bool visibleInside = false;
  QString title;
  // Queued before the blocking call and run by the modal loop, when the window is already open.
  QTimer::singleShot(0, [&] {
    visibleInside = window.visible;
    title = view.windowTitle();
    // Hiding the window is what ends the modal loop; without this click showWindow would not
    // return.
    window.BTNOKCLICK();
  });
  ui.showWindow(window, true);
  EXPECT_TRUE(visibleInside);
  EXPECT_EQ(title, "Program connector");
  EXPECT_FALSE(window.visible);
  EXPECT_FALSE(view.isVisible());
  // One modal window closed, so the callback ran exactly once.
  EXPECT_EQ(activations, 1);
  // `ui` is declared first and therefore outlives both window and view; the registration is taken
  // back while they still exist.
  ui.unregisterView(window);
}

TEST(QtUi, AQuestionHasTheDefaultButtonItNames) {
  qtTestApp();
  QtUi ui;
  QAbstractButton* defaultButton = nullptr;
  QAbstractButton* no = nullptr;
  whenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    defaultButton = box->defaultButton();
    no = box->button(QMessageBox::No);
    // Return presses the default button.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once, so the default button is pressed before this call returns.
    QApplication::sendEvent(box, &ret);
  });
  EXPECT_EQ(ui.question(MsgKind::Information, "Sind Sie sicher ?", Buttons::YesNo, Button::No),
            Button::No);
  // The pointers are only compared, not followed: the box that owned the buttons may be gone by
  // now.
  EXPECT_EQ(defaultButton, no);
}

// Qt's own texts follow the program's language: German loads Qt's translation of its standard
// buttons, titles and file dialogs; English goes back to Qt's own texts.
TEST(QtUi, QtsOwnTextsAreGermanInGerman) {
  qtTestApp();
  const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm";
  // Qt's translation files can be absent from an installation, and then there is nothing to
  // compare with.
  if (!QFileInfo::exists(file)) GTEST_SKIP() << file.toStdString() << " is not installed";
  QtUi ui;
  // Opens a fresh box on each call, so the texts are those of the language set just before. The
  // title argument is empty, which leaves the title to the kind of message.
  auto buttonTexts = [&](MsgKind kind) {
    QStringList texts;
    whenModal([&](QWidget* w) {
      auto* box = static_cast<QMessageBox*>(w);
      texts << box->windowTitle() << box->button(QMessageBox::Yes)->text()
            << box->button(QMessageBox::No)->text();
      box->button(QMessageBox::No)->click();
    });
    ui.messageBox(kind, "?", Buttons::YesNo, "");
    return texts;
  };
  setQtLanguage(true);
  EXPECT_TRUE(qtGermanTranslationInstalled());
  EXPECT_EQ(buttonTexts(MsgKind::Error), (QStringList{"Fehler", "&Ja", "&Nein"}));
  // translate() asks the installed translators and returns the source text when none knows it, so
  // this covers the file dialog without opening one.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), "&Öffnen");
  // The translation applies to the one application all tests share; going back to English keeps
  // German texts out of later tests.
  setQtLanguage(false);
  EXPECT_FALSE(qtGermanTranslationInstalled());
  EXPECT_EQ(buttonTexts(MsgKind::Error), (QStringList{"Error", "&Yes", "&No"}));
}

// A box with a short text under a long title is as wide as its title needs: the window manager
// does not cut it.
TEST(QtUi, AMessageBoxIsWideEnoughForItsTitle) {
  qtTestApp();
  QtUi ui;
  const std::string title = "Daten zum Programmer senden - Fehler bei Datenuebertragung";
  int boxWidth = 0;
  int titleWidth = 0;
  whenModal([&](QWidget* w) {
    auto* box = static_cast<QMessageBox*>(w);
    // Measured while the box is on screen, before the click closes it.
    boxWidth = box->width();
    titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
    box->button(QMessageBox::Ok)->click();
  });
  ui.messageBox(MsgKind::Error, "OK ?", Buttons::Ok, title);
  // Makes sure the title is long enough to matter: a box sized for the text \"OK ?\" alone would
  // not reach this width.
  EXPECT_GT(titleWidth, 300);
  EXPECT_GT(boxWidth, titleWidth);
}

TEST(QtUi, TextsThatAreNoUtf8AreTakenAsLatin1) {
  // The literal is split before the e because a hex escape takes in every hex digit that follows:
  // \\x9Fe would be read as one escape.
  EXPECT_EQ(toQString("Gr\xC3\xB6\xC3\x9F" "e"), QString::fromUtf8("Größe"));
  // F6 starts no valid UTF-8 sequence, so the whole text is taken as Latin-1, where F6 is ö and DF
  // is ß.
  EXPECT_EQ(toQString("Gr\xF6\xDF" "e"), QString::fromUtf8("Größe"));
  EXPECT_EQ(toStdString(QString::fromUtf8("prüfen")), "prüfen");
}

}  // namespace
}  // namespace vardo::test
