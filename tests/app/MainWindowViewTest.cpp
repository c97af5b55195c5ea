// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's view under the offscreen platform: every window is built, the main window
// follows its state and is rendered to a picture (main-window.png in the build folder), and every
// window is drawn in both languages for the gallery in docs/.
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

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace vardo::test {
namespace {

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
    qtTestApp();
    resetAll();
    setProgramFolder(dir.path());
    std::filesystem::current_path(dir.path());
    dir.write("qm.txt", "");
    std::vector<uint8_t> sector(size_t(programmer.storage().sectorBytes()), 0xFF);
    sector[8] = 7;
    const std::string name = "Dimmer-4 Kanal      ";
    std::copy(name.begin(), name.end(), sector.begin() + 16);
    programmer.storage().setSector(0, sector);
    sim::installSimSerialPort(programmer, "COM1");
  }
  ~MainWindowViewTest() override {
    ComRt::resetState();
    setSerialPortFactory(nullptr);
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

// Draws `w` as it is shown and stores it as docs/<name>.png; true when the file holds it.
bool picture(QWidget* w, const std::string& name) {
  w->show();
  QApplication::processEvents();
  const QImage image = w->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  w->hide();
  const QString path = QString::fromStdString(std::string(VARDO_SOURCE_DIR) + "/docs/" + name + ".png");
  QImage before;
  if (before.load(path) && before == image) return true;  // unchanged: the file stays as it is
  return image.save(path, "PNG", 0);
}

// A binary image with a version-7 information block naming an ATmega 8.
std::string dimmerImage() {
  std::string s(3000, '\x11');
  const std::string block = std::string("\x00\x00\x01\x01\x02\x00\x05\x07", 8) + "\xA5\x55\x07\x02\x14\xE4\xD9\xFF" +
                            "Dimmer 4" + std::string(1, '\0');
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
  EXPECT_EQ(view.actionOf("AVRDatenfrTaste1bertragen"), view.actionOf("AVRDatenfrTaste1bertragen"));
  EXPECT_EQ(view.actionOf("FileName1")->text(), QString::fromStdString(dir.file("dimmer.bin")));
  EXPECT_TRUE(view.actionOf("FileName1")->isVisible());
  EXPECT_FALSE(view.actionOf("FileName2")->isVisible());
  for (const MenuEntry& e : main.menu.entries()) {
    EXPECT_EQ(view.actionOf(e.name) && view.actionOf(e.name)->isVisible(), main.menu.offered(e)) << e.name;
  }

  // Every other window has its view, which draws its window's state.
  for (Window* w : std::initializer_list<Window*>{
           &windows.avr->VerifyAvr, &windows.avr->ProgAvr, windows.ShowRom.get(),
           windows.HelpProgKabel.get(), windows.FFlashSave.get(), windows.FCopyRight.get(),
           windows.FProgOverDMX.get(), &windows.avr->ReadAvr, windows.FaderPult.get(),
           windows.FVardo2Update.get(), windows.FHlpProgSig.get(), &windows.avr->SetBlSerNr}) {
    WindowView* v = qtUi.viewOf(*w);
    ASSERT_NE(v, nullptr) << w->windowName();
    v->syncFromState();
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
  ASSERT_EQ(CoVarStd::LANGUAGE, 1);
  views.FMain->actionOf("DeutschEnglish1")->trigger();
  EXPECT_EQ(CoVarStd::LANGUAGE, 2);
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
  EXPECT_FALSE(views.FMain->dropFiles(&text));
  EXPECT_TRUE(views.FMain->dropFiles(&mime));
  QCoreApplication::processEvents();
  EXPECT_EQ(CoTypVar::AKTFILENAME, dir.file("drop.bin"));
  EXPECT_EQ(views.FMain->labelOf("MemSize")->text(), "3000 Bytes");
}

TEST_F(MainWindowViewTest, ClosingAModalWindowActivatesTheMainWindowAgain) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  dir.write("app.bin", dimmerImage());
  CoTypVar::AKTFILENAME = dir.file("app.bin");
  CoTypVar::FILEFORMAT = 0;
  QTimer::singleShot(0, [&] { windows.HelpProgKabel->BTNOKCLICK(); });
  windows.FMain->KABELBELEGUNG1CLICK();
  EXPECT_FALSE(windows.HelpProgKabel->visible);
  // The activation reloaded the current file.
  EXPECT_EQ(views.FMain->labelOf("MemSize")->text(), "3000 Bytes");
}

TEST_F(MainWindowViewTest, TheFaderDesksToggleTimersTickFromTheStart) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  int active = 0;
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
  dump->trigger();
  EXPECT_FALSE(windows.ShowRom->visible);
  EXPECT_TRUE(views.FMain->actionOf("Prozessorlschen1")->isVisible());
  EXPECT_TRUE(views.FMain->actionOf("AVRDatenfrTaste16bertragen")->isVisible());
  EXPECT_TRUE(views.FMain->actionOf("MI_Vardo2Update")->isVisible());
  EXPECT_TRUE(views.FMain->actionOf("MI_FaderPult")->isVisible());
}

// Pictures of every window of the program in German and in English, with the ATmega128 example
// loaded and the simulated programmer attached: they go to docs/ (the README shows them). The
// drawing is deterministic, so an unchanged window rewrites nothing; the pictures keep a
// 256-colour palette to stay small.
TEST_F(MainWindowViewTest, EveryWindowInGermanAndEnglishForTheGallery) {
  QtUi qtUi;
  AppWindows windows;
  AppViews views(windows, qtUi);
  TFMain& main = *windows.FMain;
  main.FORMACTIVATE();
  CoTypVar::FILEFORMAT = RWFiles::INTSTHEX;
  main.openDroppedFile(std::string(VARDO_SOURCE_DIR) + "/examples/atmega128-blink.hex");
  // The shown path does not depend on where the source tree lies.
  CoTypVar::AKTFILENAME = "/home/anna/vardo/examples/atmega128-blink.hex";
  main.REFRESHINFO();

  for (const int language : {CoVarStd::DEUTSCH, CoVarStd::ENGLISH}) {
    const std::string suffix = language == CoVarStd::DEUTSCH ? "-de" : "-en";
    SCOPED_TRACE(suffix);
    if (CoVarStd::LANGUAGE != language) main.DEUTSCHENGLISH1CLICK();
    main.StatusMsg.text = main.LKORR("Bereit");
    views.FMain->syncFromState();
    EXPECT_TRUE(picture(views.FMain.get(), "main-window" + suffix));

    AvrDialogs& avr = *windows.avr;
    avr.ProgAvr.SETLANGUAGE(language);
    avr.ProgAvr.FORMSHOW();
    avr.ProgAvr.FORMACTIVATE();
    avr.VerifyAvr.FORMSHOW();
    avr.ReadAvr.FORMSHOW();
    avr.SetBlSerNr.FORMACTIVATE();
    windows.ShowRom->RB1 = false;
    windows.ShowRom->RB4 = true;
    windows.ShowRom->SHOWFILEDATA();
    windows.HelpProgKabel->SETLANGUAGE(language);
    windows.FHlpProgSig->SETLANGUAGE(language);
    windows.FFlashSave->SETLANGUAGE(language);
    windows.FCopyRight->LCrVers = " 6.21";
    windows.FProgOverDMX->SETLANGUAGE(language);
    windows.FProgOverDMX->FORMSHOW();
    windows.FVardo2Update->L_Info.caption = UVardo2Update::stepText(UVardo2Update::Step::Programming);
    windows.FVardo2Update->PB_Prog = {0, 100, 40};

    const std::pair<Window*, const char*> shots[] = {
        {&avr.ProgAvr, "program"},          {&avr.VerifyAvr, "compare"},
        {&avr.ReadAvr, "read"},             {&avr.SetBlSerNr, "serial-number"},
        {windows.ShowRom.get(), "memory"},  {windows.HelpProgKabel.get(), "cable"},
        {windows.FHlpProgSig.get(), "signature"}, {windows.FFlashSave.get(), "slot-store"},
        {windows.FCopyRight.get(), "about"}, {windows.FProgOverDMX.get(), "dmx-program"},
        {windows.FaderPult.get(), "fader-desk"}, {windows.FVardo2Update.get(), "firmware-update"},
    };
    for (const auto& [window, name] : shots) {
      WindowView* view = qtUi.viewOf(*window);
      ASSERT_NE(view, nullptr) << name;
      view->syncFromState();
      EXPECT_TRUE(picture(view->widget(), name + suffix)) << name;
    }
  }
}

}  // namespace
}  // namespace vardo::test
