// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's view under the offscreen platform: every window is built, the main window
// follows its state and is rendered to a picture (main-window.png in the build folder). The
// gallery of every window in both languages: GalleryViewTest.cpp.
#include "QtTestApp.h"

#include "app/AppWindows.h"
#include "app/QtAppViews.h"
#include "ui/qt/QtUi.h"
#include "buffer/MemRout.h"
#include "link/ComRt.h"
#include "link/D2XXUnit.h"
#include "link/MemoryBridge.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"
#include "SimSerialPort.h"
#include "Simulator.h"
#include "support/ScriptedUi.h"
#include "faderdesk/TF_FaderPult.h"
#include "formats/RWFiles.h"
#include "slots/TFFlashSave.h"
#include "update/TFVardo2Update.h"
#include "viewer/TFMemMapView.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QAbstractButton>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace vardo::test {
namespace {

// Drives the real Qt views against a simulated programmer on COM1. The fixture clears the
// process-wide state, makes a temporary folder both program folder and working folder, and
// installs the simulated port; each test then builds QtUi, AppWindows and AppViews in that order,
// because the views are given the other two. Tests change the state or trigger an action, sync the
// view where nothing else does, and read back labels, actions or pixels. The state outlives a
// test's objects, so it is reset both before and after each test.
void resetAll() {
  CoTypVar::resetState();
  CoVarStd::resetState();
  MemRout::resetState();
  ComRt::resetState();
  D2XXUnit::resetState();
  progrout::resetState();
  FlSave::resetState();
  UFaderPult::resetState();
  UVardo2Update::resetState();
}

class MainWindowViewTest : public ::testing::Test {
 protected:
  MainWindowViewTest() : oldCwd_(std::filesystem::current_path()) {
    // Qt needs its application object before the first widget is created, so this precedes
    // everything else.
    qtTestApp();
    resetAll();
    setProgramFolder(dir.path());
    std::filesystem::current_path(dir.path());
    dir.write("qm.txt", "");
    std::vector<uint8_t> sector(size_t(programmer.storage().sectorBytes()), 0xFF);
    sector[8] = 7;
    const std::string name = "Dimmer-4 Kanal      ";
    // The name is padded with blanks to 20 characters and fills bytes 16 to 35. std::copy does not
    // grow the vector, so a sector must hold at least 36 bytes.
    std::copy(name.begin(), name.end(), sector.begin() + 16);
    programmer.storage().setSector(0, sector);
    sim::installSimSerialPort(programmer, "COM1");
  }
  ~MainWindowViewTest() override {
    // The destructor body runs before the members are destroyed, so the link state is reset and
    // the port factory cleared while programmer, which the simulated port was given, still exists.
    ComRt::resetState();
    setSerialPortFactory(nullptr);
    // The process leaves the temporary folder before dir is destroyed; some systems refuse to
    // remove a current working folder.
    std::filesystem::current_path(oldCwd_);
    setProgramFolder("");
    resetAll();
  }

  TempDir dir;
  VirtualClock clock;
  MemoryBridge bridge;
  sim::Simulator programmer;

 private:
  std::filesystem::path oldCwd_;
};

// A binary image with a version-7 information block naming an ATmega 8.
std::string dimmerImage() {
  std::string s(3000, '\x11');
  // The explicit length 8 keeps the zero bytes, at the first of which a plain C string would end.
  // The title is a literal of its own because its D is a hex digit and would otherwise be read as
  // part of the \xFF escape.
  const std::string block = std::string("\x00\x00\x01\x01\x02\x00\x05\x07", 8) + "\xA5\x55\x07\x02\x14\xE4\xD9\xFF" +
                            "Dimmer 4" + std::string(1, '\0');
  // Overwrites 25 bytes (8 + 8 + 8 for the title + 1 for its end), offsets 24 to 48, so the image
  // keeps its length and the tests can expect "3000 Bytes".
  s.replace(24, block.size(), block);
  return s;
}

TEST_F(MainWindowViewTest, BuildsEveryWindowAndShowsTheMainWindowState) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  TFMain& main = *windows.FMain;
  CoTypVar::FILEFORMAT = 0;
  main.openDroppedFile(dir.file("dimmer.bin"));  // not there yet: only the status line changes
  dir.write("dimmer.bin", dimmerImage());
  CoTypVar::FILENAMEARY[1] = dir.file("dimmer.bin");
  views.activateMainWindow();
  main.openDroppedFile(dir.file("dimmer.bin"));
  // The labels and actions below are read from the view, so it first has to take over the state.
  views.FMain->syncFromState();

  TFMainView& view = *views.FMain;
  EXPECT_EQ(view.windowTitle(), "VARDO2  /  VARDO3");
  // The designed size, not resizable; pop-up menus and dialogs in the same bold face.
  view.adjustSize();
  EXPECT_EQ(view.minimumSize(), view.maximumSize());
  EXPECT_TRUE(view.menuOf("Datei1")->font().bold());
  EXPECT_EQ(view.menuOf("Datei1")->font().pixelSize(), 16);
  EXPECT_TRUE(qtUi.viewOf(windows.avr->SetBlSerNr)->widget()->font().bold());
  EXPECT_EQ(view.centralWidget()->size(), QSize(1000, 472));
  EXPECT_EQ(view.font().pixelSize(), 16);
  EXPECT_TRUE(view.font().bold());
  EXPECT_EQ(view.labelOf("LInfoHeader")->text(), "I  n  f  o");
  EXPECT_EQ(view.labelOf("LInfoHeader")->palette().color(QPalette::Window), QColor(0, 128, 0));
  EXPECT_EQ(view.labelOf("LSVersion")->text(), "Vers.: 6.21");
  EXPECT_EQ(view.labelOf("LSVersion")->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(view.labelOf("Label2")->text(), "Dateiname");
  EXPECT_EQ(view.labelOf("ProzessorTyp")->text(), "ATMEGA 8  (File Info)");
  EXPECT_EQ(view.labelOf("MemSize")->text(), "3000 Bytes");
  EXPECT_EQ(view.labelOf("LSProgTyp")->text(), "Vardo. / 8 MByte / 16 / Vers.: 50");
  EXPECT_EQ(view.labelOf("LPortInfo")->text(), "COM1");

  // The menu follows the model: offered entries only, captions as the state has them.
  EXPECT_TRUE(view.actionOf("MI_SaveData")->isVisible());
  EXPECT_EQ(view.actionOf("MI_Datei_Oeffnen")->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(view.actionOf("Verbindungprfen1")->shortcut(), QKeySequence(Qt::Key_F5));
  // Compares pointers: asking twice for one name gives the same action, not a new one for each
  // call.
  EXPECT_EQ(view.actionOf("AVRDatenfrTaste1bertragen"), view.actionOf("AVRDatenfrTaste1bertragen"));
  EXPECT_EQ(view.actionOf("FileName1")->text(), QString::fromStdString(dir.file("dimmer.bin")));
  EXPECT_TRUE(view.actionOf("FileName1")->isVisible());
  // Only entry 1 of the file list was filled above, so the second one stays hidden.
  EXPECT_FALSE(view.actionOf("FileName2")->isVisible());
  for (const MenuEntry& e : main.menu.entries()) {
    // An entry without an action counts as not visible, so it passes only if the model does not
    // offer it either.
    EXPECT_EQ(view.actionOf(e.name) && view.actionOf(e.name)->isVisible(), main.menu.offered(e)) << e.name;
  }

  // Every other window has its view, which draws its window's state.
  for (Window* w : std::initializer_list<Window*>{
           &windows.avr->VerifyAvr, &windows.avr->ProgAvr, windows.ShowRom.get(),
           windows.HelpProgKabel.get(), windows.FFlashSave.get(), windows.FCopyRight.get(),
           windows.FProgOverDMX.get(), &windows.avr->ReadAvr, windows.FaderPult.get(),
           windows.FVardo2Update.get(), windows.FHlpProgSig.get(), &windows.avr->SetBlSerNr}) {
    WindowView* v = qtUi.viewOf(*w);
    // Stops the test here, since the view is dereferenced next.
    ASSERT_NE(v, nullptr) << w->windowName();
    v->syncFromState();
    // grab() paints the widget into a pixmap even though the window was never shown, so the
    // drawing code of each view runs.
    EXPECT_FALSE(v->widget()->grab().isNull()) << w->windowName();
    // It belongs to the main view (directly or through the dialog that opens it).
    QWidget* top = v->widget();
    while (top->parentWidget()) top = top->parentWidget();
    EXPECT_EQ(top, &view) << w->windowName();
  }

  view.show();
  const QPixmap picture = view.grab();
  EXPECT_EQ(picture.width(), 1000);
  EXPECT_TRUE(picture.save(QString::fromLatin1(VARDO_BINARY_DIR "/main-window.png")));
  picture.toImage();
  windows.HelpProgKabel->SETLANGUAGE(1);
  views.HelpProgKabel->syncFromState();
  views.HelpProgKabel->grab().save(QString::fromLatin1(VARDO_BINARY_DIR "/cable-pinout.png"));
  windows.FCopyRight->LCrVers = " 6.21";
  views.FCopyRight->syncFromState();
  views.FCopyRight->grab().save(QString::fromLatin1(VARDO_BINARY_DIR "/about.png"));
}

TEST_F(MainWindowViewTest, MenuChoicesAndKeysRunTheHandlers) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  TFMain& main = *windows.FMain;
  views.activateMainWindow();
  // The menu command toggles the language, so the expected 2 holds only if the test starts from 1.
  ASSERT_EQ(CoVarStd::LANGUAGE, 1);
  views.FMain->actionOf("DeutschEnglish1")->trigger();
  EXPECT_EQ(CoVarStd::LANGUAGE, 2);
  // No syncFromState() is called here: triggering the action must itself bring the menu titles and
  // labels up to date.
  EXPECT_EQ(views.FMain->menuOf("Datei1")->title(), "File");
  EXPECT_EQ(views.FMain->labelOf("Label2")->text(), "File name");
  views.FMain->actionOf("MI_Binaer")->trigger();
  EXPECT_EQ(CoTypVar::FILEFORMAT, 0);
  EXPECT_EQ(views.FMain->labelOf("FileTyp")->text(), "Bin - file");
  (void)main;
}

TEST_F(MainWindowViewTest, ADroppedFileIsOpened) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  CoTypVar::FILEFORMAT = 0;
  dir.write("drop.bin", dimmerImage());
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("drop.bin")))});
  QMimeData text;
  text.setText("no file");
  // Data without a file URL is refused, and the return value tells the caller so.
  EXPECT_FALSE(views.FMain->dropFiles(&text));
  EXPECT_TRUE(views.FMain->dropFiles(&mime));
  // Runs the queued events, so that an opening put off to the event loop is done before the state
  // is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(CoTypVar::AKTFILENAME, dir.file("drop.bin"));
  EXPECT_EQ(views.FMain->labelOf("MemSize")->text(), "3000 Bytes");
}

TEST_F(MainWindowViewTest, ClosingAModalWindowActivatesTheMainWindowAgain) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  dir.write("app.bin", dimmerImage());
  // Only the name is set and nothing here opens the file, so the size checked at the end has to
  // come from the activation.
  CoTypVar::AKTFILENAME = dir.file("app.bin");
  CoTypVar::FILEFORMAT = 0;
  // Must be queued before the click handler: that call blocks in the modal window's event loop,
  // and the timer fires inside this loop to close it.
  QTimer::singleShot(0, [&] { windows.HelpProgKabel->BTNOKCLICK(); });
  windows.FMain->KABELBELEGUNG1CLICK();
  EXPECT_FALSE(windows.HelpProgKabel->visible);
  // The activation reloaded the current file.
  EXPECT_EQ(views.FMain->labelOf("MemSize")->text(), "3000 Bytes");
}

// The window's own close (and Beenden) asks first while the buffer holds a copy read from a chip:
// Cancel keeps the program running.
TEST_F(MainWindowViewTest, ClosingWithUnsavedChipDataAsksFirst) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  views.FMain->show();
  MemRout::WRITEBYTE(0, 0x12);
  MemRout::bufferHoldsChipData = true;
  QMessageBox::StandardButtons buttons;
  // Call this before close(): the question runs its own event loop, and the queued timer presses
  // the button from within it.
  auto answer = [&buttons](QMessageBox::StandardButton press) {
    // press is captured by value because answer() has returned by the time the timer fires;
    // buttons belongs to the test body and is still alive then.
    QTimer::singleShot(0, [&buttons, press] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // Read before the click, which ends the message box.
      buttons = box->standardButtons();
      box->button(press)->click();
    });
  };
  answer(QMessageBox::Cancel);
  // close() returns false when the view rejects the close event, which is how Cancel keeps the
  // window open.
  EXPECT_FALSE(views.FMain->close());
  EXPECT_TRUE(views.FMain->isVisible());
  EXPECT_EQ(buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  answer(QMessageBox::Discard);
  EXPECT_TRUE(views.FMain->close());
  EXPECT_FALSE(views.FMain->isVisible());
  // No answer is queued at this point, so after Discard the window has to agree to closing without
  // putting the question again.
  EXPECT_TRUE(windows.FMain->closeQueried());
}

TEST_F(MainWindowViewTest, TheFaderDesksToggleTimersTickFromTheStart) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  int active = 0;
  // findChildren() searches the whole tree below the desk's view, so another timer that runs from
  // the start would change the count.
  for (QTimer* t : views.FaderPult->findChildren<QTimer*>()) active += t->isActive() ? 1 : 0;
  EXPECT_EQ(active, 2);  // the two toggle timers; the send timer waits for the desk to open
}

TEST_F(MainWindowViewTest, MenuCommandsOfTheOtherWindowsRunThroughTheMenuBar) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  views.activateMainWindow();
  // The viewer's "Beenden" closes the modal window as soon as it shows.
  QTimer::singleShot(0, [&] { windows.ShowRom->BTNOKCLICK(); });
  QAction* dump = views.FMain->actionOf("MemoryDumpanzeigen1");
  ASSERT_NE(dump, nullptr);
  EXPECT_TRUE(dump->isVisible());
  // Returns only after the queued click has closed the viewer, so the check that follows sees the
  // finished state.
  dump->trigger();
  EXPECT_FALSE(windows.ShowRom->visible);
  EXPECT_TRUE(views.FMain->actionOf("Prozessorlschen1")->isVisible());
  EXPECT_TRUE(views.FMain->actionOf("AVRDatenfrTaste16bertragen")->isVisible());
  EXPECT_TRUE(views.FMain->actionOf("MI_Vardo2Update")->isVisible());
  EXPECT_TRUE(views.FMain->actionOf("MI_FaderPult")->isVisible());
}

// The memory-map strip under the panel: the chip's memory from the left, data beyond it in red at
// the right end and a red frame, the summary as tool tip; a click opens the memory-map window.
TEST_F(MainWindowViewTest, TheStripUnderThePanelShowsFitAndSpread) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  CoTypVar::PROZTYP = 1;  // AT 90S 1200: 1 KiB
  const std::vector<uint8_t> data(0x100, 0x11);
  MemRout::WRITEBYTES(0, data.data(), 0x100);
  MemRout::WRITEBYTES(0x400, data.data(), 0x10);  // 16 bytes beyond the chip
  // Writing to the buffer does not touch the views: REFRESHINFO updates the main window's state
  // from the buffer, and the sync then carries it to the widgets.
  windows.FMain->REFRESHINFO();
  views.FMain->syncFromState();
  views.FMain->show();
  QApplication::processEvents();
  MemMapStripWidget* strip = views.FMain->memMapStrip();
  ASSERT_NE(strip, nullptr);
  const QImage picture = views.FMain->grab().toImage();
  // One pixel in from the left edge, inside the frame, and at half height. It is mapped to the
  // main view because the picture shows the whole window.
  const QPoint origin = strip->mapTo(views.FMain.get(), QPoint(1, strip->height() / 2));
  const int width = strip->width() - 2;  // inside its frame
  auto colour = [](MapLayout::Cell c) { return toQColor(MapLayout::cellColour(c), Qt::black); };
  // The strip spreads 0x410 bytes, the chip's 0x400 plus the 0x10 beyond, evenly over its width:
  // 0x200 is 512 of 1040, just left of the middle. Multiplying before dividing keeps the integer
  // result from collapsing to zero.
  auto pixelAt = [&](int64_t adr) { return origin + QPoint(static_cast<int>(adr * width / 0x410), 0); };
  EXPECT_EQ(picture.pixelColor(pixelAt(0x10)), colour(MapLayout::Cell::Data));
  EXPECT_EQ(picture.pixelColor(pixelAt(0x200)), colour(MapLayout::Cell::Free));
  // The bytes beyond the chip are 16 of 1040, about 1.5 % of the width, so the last column inside
  // the frame is the surest place to meet their colour.
  EXPECT_EQ(picture.pixelColor(origin + QPoint(width - 1, 0)), colour(MapLayout::Cell::Beyond));
  EXPECT_EQ(picture.pixelColor(origin - QPoint(1, 0)), QColor(220, 0, 0));  // the frame: it does not fit
  // Both edges are mapped to main view coordinates, so this compares the strip's bottom with the
  // bottom of the designed client area.
  EXPECT_LE(strip->mapTo(views.FMain.get(), QPoint(0, strip->height())).y(),
            views.FMain->centralWidget()->mapTo(views.FMain.get(), QPoint(0, TFMain::kClientHeight)).y());
  // The range is inclusive: 0x400 + 0x10 - 1 = 0x40F. The text is German because the fixture reset
  // the language.
  EXPECT_TRUE(strip->toolTip().contains("Daten ausserhalb des Prozessors: 0x000400 - 0x00040F"))
      << strip->toolTip().toStdString();

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), strip->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // sendEvent() delivers at once and does not take ownership, so the event may live on the stack
  // and the result can be checked on the next line.
  QApplication::sendEvent(strip, &press);
  // No timer closes this window, unlike the modal ones in the tests above: the click returns while
  // the window stays open, and the test hides it itself.
  EXPECT_TRUE(windows.FMemMap->visible);
  EXPECT_TRUE(views.FMemMap->isVisible());
  views.FMemMap->hide();
  views.FMain->hide();
}

}  // namespace
}  // namespace vardo::test
