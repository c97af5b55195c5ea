// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, activation, close, the port choice, the connection test and the slot directory,
// against the in-process simulator.
#include "MainWindowFixture.h"

#include "app/AppWindows.h"
#include "formats/RWFiles.h"

#include <fstream>

namespace vardo::test {
namespace {

// Puts a slot header (version byte and 20 name bytes) into slot `index` of a 16-slot programmer.
void storeSlot(sim::Simulator& s, int index, int version, const std::string& name) {
  // The rest of the sector is filled with 0xFF. The version goes to byte 8 and the name to bytes
  // 16 to 35.
  std::vector<uint8_t> sector(size_t(s.storage().sectorBytes()), 0xFF);
  sector[8] = uint8_t(version);
  std::string padded = name;
  // Pads a short name with spaces and cuts a long one, so the loop below can always read 20
  // characters.
  padded.resize(20, ' ');
  for (int i = 0; i < 20; ++i) sector[size_t(16 + i)] = uint8_t(padded[size_t(i)]);
  s.storage().setSector(index, sector);
}

// The slot number n counts from 1, while storeSlot counts from 0: index 2 there is caption 3 here.
std::string slotCaption(TFMain& m, int n) {
  return m.menu.at("AVRDatenfrTaste" + std::to_string(n) + "bertragen").caption;
}

// A settings file of eight lines: port, file, format, processor, two reserved, baud, language.
void writeSettings(TempDir& dir, const std::string& file, int format, int language,
                   int baud = 9600) {
  // Port 1 and processor 5 are fixed. An empty file name still takes its own line, which keeps the
  // later values in their places.
  dir.write("DefaultW.dat", "1\r\n" + file + "\r\n" + std::to_string(format) + "\r\n5\r\n0\r\n0\r\n" +
                                std::to_string(baud) + "\r\n" + std::to_string(language) + "\r\n");
}

using StartTest = MainWindowTest;

TEST_F(StartTest, CreationLoadsTheSettingsAndPreparesTheWindow) {
  // The file says 9600 baud, but 115200 is expected after creation, so the stored rate does not
  // win.
  writeSettings(dir, "", 2, 2, 9600);
  // Three names around the clean-up rule: COM7 has to go, while the number 256 and the name with
  // an extension have to stay.
  dir.write("COM7", "stale");
  dir.write("COM256", "kept");
  dir.write("COM7.txt", "kept");
  main.FORMCREATE();
  EXPECT_EQ(CoTypVar::BAUD, 115200);
  EXPECT_EQ(CoVarStd::LANGUAGE, 2);
  // No programmer has answered here, so 16 is the slot count the window starts with.
  EXPECT_EQ(progrout::PGFILEANZ, 16);
  EXPECT_EQ(main.StatusMsg.text, "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("COM7")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("COM256")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("COM7.txt")));
  EXPECT_EQ(main.menu.at("Verbindungprfen1").caption, "Test line");
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(main.menu.at("SER" + std::to_string(n)).caption, "COM" + std::to_string(n));
  }
  // A start address above the stop address is how an empty buffer is marked.
  EXPECT_GT(MemRout::MEMSTARTADR, MemRout::MEMSTOPADR);  // empty buffer
}

TEST_F(StartTest, StaleComFilesGoOnlyFromTheProgramFolder) {
  // Started from another folder (an installed program started from a shell): files named COMn
  // there belong to the user.
  TempDir work;
  work.write("COM3", "the user's");
  dir.write("COM3", "stale");
  // The current folder belongs to the whole process, so it is set back at the end of the test,
  // before the work folder goes out of scope.
  std::filesystem::current_path(work.path());
  main.FORMCREATE();
  EXPECT_EQ(work.read("COM3"), "the user's");
  EXPECT_FALSE(std::filesystem::exists(dir.file("COM3")));
  std::filesystem::current_path(dir.path());
}

// There is no settings file beforehand, so port 1 and language 1 are the defaults, and creation
// itself writes the file.
TEST_F(StartTest, AFreshStartCreatesTheSettingsFile) {
  main.FORMCREATE();
  EXPECT_TRUE(std::filesystem::exists(dir.file("DefaultW.dat")));
  EXPECT_EQ(CoTypVar::AKTPORT, 1);
  EXPECT_EQ(CoVarStd::LANGUAGE, 1);
}

TEST_F(StartTest, FirstActivationWithAProgrammerReadsTheDirectory) {
  sim::Simulator& s = startProgrammer();
  // Index 2 appears as position 3 with its version. Index 4 has version 0 and so appears without
  // one. The slots left alone read as free.
  storeSlot(s, 2, 12, "ABCD");
  storeSlot(s, 4, 0, "Dimmer");
  AppWindows windows;  // FORMCREATE with the link left open
  TFMain& m = *windows.FMain;
  m.FORMACTIVATE();
  EXPECT_EQ(m.StatusMsg.text, "Bereit");
  EXPECT_EQ(m.LSProgTyp.text, "Vardo. / 8 MByte / 16 / Vers.: 50");
  EXPECT_EQ(slotCaption(m, 1), "P.: 1 --> Frei");
  EXPECT_EQ(slotCaption(m, 3), "P.: 3 --> ABCD / Vers.: 12");
  EXPECT_EQ(slotCaption(m, 5), "P.: 5 --> Dimmer");
  EXPECT_EQ(slotCaption(m, 16), "P.: 16 --> Frei");
  // The array counts from 0, so element 2 holds the caption of position 3.
  EXPECT_EQ(progrout::FLNMRECARY[2].FN, "P.: 3 --> ABCD / Vers.: 12");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(ComRt::D2XXAKT);
}

TEST_F(StartTest, SlotCaptionsAreEnglishWhenReadInEnglish) {
  sim::Simulator& s = startProgrammer();
  storeSlot(s, 2, 12, "ABCD");
  // Has to be written before AppWindows is built, because creating the window loads the settings.
  writeSettings(dir, "", 2, 2);
  AppWindows windows;
  windows.FMain->FORMACTIVATE();
  EXPECT_EQ(windows.FMain->StatusMsg.text, "Ready");
  EXPECT_EQ(slotCaption(*windows.FMain, 7), "P.: 7 --> Empty");
  EXPECT_EQ(slotCaption(*windows.FMain, 3), "P.: 3 --> ABCD / Vers.: 12");
}

// Calls the static function directly, without a window. An empty name means a free slot, and
// version 0 leaves out the version part.
TEST_F(StartTest, SlotCaptionRules) {
  EXPECT_EQ(TFMain::slotCaption(7, "", 255), "P.: 7 --> Frei");
  EXPECT_EQ(TFMain::slotCaption(3, "ABCD", 12), "P.: 3 --> ABCD / Vers.: 12");
  EXPECT_EQ(TFMain::slotCaption(3, "ABCD", 254), "P.: 3 --> ABCD / Vers.: 254");
  EXPECT_EQ(TFMain::slotCaption(3, "ABCD", 0), "P.: 3 --> ABCD");
  // The full text would be 11 characters of prefix, 60 of name and 11 of version, 82 in all; it is
  // cut to 50.
  EXPECT_EQ(TFMain::slotCaption(12, std::string(60, 'N'), 1).size(), 50u);
  CoVarStd::LANGUAGE = 2;
  EXPECT_EQ(TFMain::slotCaption(7, "", 255), "P.: 7 --> Empty");
  CoVarStd::LANGUAGE = 3;
  // Language 3 gets the English word, so for this caption anything but 1 counts as English.
  EXPECT_EQ(TFMain::slotCaption(7, "", 255), "P.: 7 --> Empty");
}

// A missing programmer is a normal start: the panel shows it, no message box stops the user, and
// the slot entries keep their generic captions.
TEST_F(StartTest, WithoutAProgrammerThePanelShowsQuestionMarksAndNoMessage) {
  AppWindows windows;
  TFMain& m = *windows.FMain;
  m.FORMACTIVATE();
  EXPECT_EQ(m.LSProgTyp.text, "???");
  EXPECT_EQ(m.StatusMsg.text, "");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(slotCaption(m, 1), "Prog.-Daten in Pos. 1 speichern");
}

TEST_F(StartTest, FourSlotsHideTheUpperEntries) {
  sim::Options o;
  o.slotCount = 4;
  startProgrammer(o);
  AppWindows windows;
  windows.FMain->FORMACTIVATE();
  // Replaces the 16 that creation sets, so the count comes from the programmer at the first
  // activation.
  EXPECT_EQ(progrout::PGFILEANZ, 4);
  EXPECT_TRUE(windows.FMain->menu.at("AVRDatenfrTaste4bertragen").visible);
  EXPECT_FALSE(windows.FMain->menu.at("AVRDatenfrTaste5bertragen").visible);
  EXPECT_EQ(slotCaption(*windows.FMain, 5), "P.: 5 --> Frei");  // read and captioned all the same
}

TEST_F(StartTest, OldProgrammerFirmwareGivesTheRedLine) {
  sim::Options o;
  // One below the lowest accepted version, 25, this time reported by the simulator and not set by
  // hand.
  o.firmwareVersion = 24;
  startProgrammer(o);
  AppWindows windows;
  windows.FMain->FORMACTIVATE();
  EXPECT_EQ(windows.FMain->LSProgTyp.text, " Update Vardo. on Vers.>=25 / Akt.Vers.: 24 ");
  EXPECT_FALSE(windows.FMain->menu.at("MI_ProgRead").enabled);
}

// The current file loaded at the start leaves "Ready" on the status line, in either language.
TEST_F(StartTest, AStartWithAFileAndAProgrammerSaysReady) {
  startProgrammer();
  const std::string path = imageFile("app.bin", countingBytes(100));
  // Each pass writes new settings and builds new windows, so the second language comes from a real
  // start and not from a switch.
  for (const auto& [language, ready] : {std::pair{1, "Bereit"}, std::pair{2, "Ready"}}) {
    writeSettings(dir, path, RWFiles::BINFILE, language);
    AppWindows windows;
    windows.FMain->FORMACTIVATE();
    EXPECT_EQ(windows.FMain->StatusMsg.text, ready);
    EXPECT_EQ(windows.FMain->MemSize.text, "100 Bytes");
  }
}

TEST_F(StartTest, ActivationReloadsTheCurrentFile) {
  const std::string path = imageFile("app.bin", countingBytes(100));
  writeSettings(dir, path, RWFiles::BINFILE, 1);
  AppWindows windows;
  TFMain& m = *windows.FMain;
  m.FORMACTIVATE();
  EXPECT_EQ(m.MemSize.text, "100 Bytes");
  EXPECT_EQ(m.StatusMsg.text, "");
  // Changed on disk: the next activation shows the new contents.
  dir.write("app.bin", countingBytes(200));
  m.FORMACTIVATE();
  EXPECT_EQ(m.MemSize.text, "200 Bytes");
}

struct BadFileCase {
  const char* what;
  std::string path;  // relative to the program folder when not absolute
};

// Runs a start whose stored file cannot be loaded, for three different reasons that all have to
// end in the same status text.
class BadCurrentFile : public MainWindowTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadCurrentFile, StartSaysFileNotFoundAndStaysUsable) {
  std::filesystem::create_directory(dir.file("folder"));
  // An absolute path is used as it stands; the others are placed in the program folder.
  const std::string path = GetParam().path[0] == '/' ? GetParam().path : dir.file(GetParam().path);
  writeSettings(dir, path, RWFiles::INTSTHEX, 1);
  AppWindows windows;
  TFMain& m = *windows.FMain;
  m.FORMACTIVATE();
  EXPECT_EQ(m.StatusMsg.text, "Error :  File not found  : " + path) << GetParam().what;
  EXPECT_EQ(m.MemSize.text, "0 Bytes");
  EXPECT_TRUE(ui.messages.empty());
  // Shows that the failed load left nothing behind that blocks the next one: the dropped file
  // becomes the current file.
  m.openDroppedFile(imageFile("ok.bin", countingBytes(50)));
  EXPECT_EQ(CoTypVar::AKTFILENAME, dir.file("ok.bin"));
}

// The folder and the device do exist, so a test for existence would let them through. Reading
// /dev/zero until its end would never finish.
INSTANTIATE_TEST_SUITE_P(Files, BadCurrentFile,
                         ::testing::Values(BadFileCase{"gone", "gone.hex"},
                                           BadFileCase{"folder", "folder"},
                                           BadFileCase{"device", "/dev/zero"}));

TEST_F(StartTest, APortMapPointingAtNothingStartsWithoutProgrammer) {
  setSerialPortFactory(nullptr);  // the real serial port
  // Maps port 1, the default of a fresh start, so the first activation runs into the missing
  // device without a port being chosen.
  dir.write("ComPortsW.TXT", "COM1=/dev/vardo-no-such-port\n");
  AppWindows windows;
  windows.FMain->FORMACTIVATE();
  EXPECT_EQ(windows.FMain->LSProgTyp.text, "???");
  EXPECT_EQ(windows.FMain->LPortInfo.text, "COM1 -> /dev/vardo-no-such-port");
  EXPECT_TRUE(ui.messages.empty());
}

// The status line says why the port could not be opened; the port row shows the device.
TEST_F(StartTest, TheStatusLineTellsWhyThePortStayedClosed) {
  setSerialPortFactory(nullptr);  // the real serial port
  dir.write("plain", "not a serial device");
  // The lower-case "com2" has to be accepted and is still shown as COM2. The file "gone" is never
  // created, so COM3 fails for another reason than COM2, which points at an ordinary file.
  dir.write("ComPortsW.TXT", "com2=" + dir.file("plain") + "\nCOM3=" + dir.file("gone") + "\n");
  AppWindows windows;
  TFMain& w = *windows.FMain;
  w.SER2CLICK();
  EXPECT_EQ(w.StatusMsg.text, "Nicht bereit: " + dir.file("plain") + ": kein serielles Gerät");
  EXPECT_EQ(w.LPortInfo.text, "COM2 -> " + dir.file("plain"));
  // Set before the click, because the reason after the path is also given in the current language.
  CoVarStd::LANGUAGE = 2;
  w.SER3CLICK();
  EXPECT_EQ(w.StatusMsg.text, "Not Ready: " + dir.file("gone") + ": no such device");
  // The connection test meets the same closed port and has to give the reason again, not a bare
  // "Not Ready".
  w.VERBINDUNGPRFEN1CLICK();
  EXPECT_EQ(w.StatusMsg.text, "Not Ready: " + dir.file("gone") + ": no such device");
}

TEST_F(StartTest, ClosingWritesTheSettingsOnce) {
  main.FORMCREATE();
  CoVarStd::LANGUAGE = 2;
  CoTypVar::AKTPORT = 4;
  bool canClose = false;
  main.FORMCLOSEQUERY(canClose);
  EXPECT_TRUE(canClose);
  // Changed between the two close queries: had the second one written as well, the file would
  // begin with 9 instead of 4.
  CoTypVar::AKTPORT = 9;
  main.FORMCLOSEQUERY(canClose);
  EXPECT_TRUE(canClose);
  const std::string settings = dir.read("DefaultW.dat");
  EXPECT_EQ(settings.substr(0, 3), "4\r\n");
  CoTypVar::resetState();
  // Reads the language back through the loader, so writing and reading are checked against each
  // other.
  CoTypVar::LOADDEFAULTDATA();
  EXPECT_EQ(CoVarStd::LANGUAGE, 2);
}

TEST_F(StartTest, ExitHidesTheMainWindow) {
  main.visible = true;
  main.BEENDEN1CLICK();
  EXPECT_FALSE(main.visible);
}

// Starts each test after the first activation, with the simulated programmer found on port 1 and
// its directory, still without names, already read.
class PortTest : public MainWindowTest {
 protected:
  PortTest() {
    startProgrammer();
    main.FORMCREATE();
    main.FORMACTIVATE();
  }
};

// Choosing a port tests it at once. The failure goes to the status line and the panel without a
// message box, and the busy state has to end on this path too.
TEST_F(PortTest, APortWithoutProgrammerIsNotReady) {
  main.SER2CLICK();
  EXPECT_EQ(CoTypVar::AKTPORT, 2);
  EXPECT_EQ(main.StatusMsg.text, "Nicht bereit");
  EXPECT_EQ(main.LSProgTyp.text, "???");
  EXPECT_EQ(main.LPortInfo.text, "COM2");
  EXPECT_FALSE(ui.busy);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PortTest, ThePortWithTheProgrammerReadsTheDirectory) {
  main.SER2CLICK();
  // Stored after the fixture's directory read and while another port is chosen, so the new name
  // can come only from the read that SER1CLICK starts.
  storeSlot(*programmer, 0, 3, "NEU");
  main.SER1CLICK();
  EXPECT_EQ(CoTypVar::AKTPORT, 1);
  EXPECT_EQ(main.StatusMsg.text, "");  // "Bereit", then cleared by the directory read
  EXPECT_EQ(slotCaption(main, 1), "P.: 1 --> NEU / Vers.: 3");
  EXPECT_EQ(main.LSProgTyp.text, "Vardo. / 8 MByte / 16 / Vers.: 50");
  EXPECT_FALSE(ui.busy);
}

// Unlike a port choice, the connection test reports its result in a message box as well as on the
// status line.
TEST_F(PortTest, ConnectionTestFindsTheProgrammer) {
  CoVarStd::LANGUAGE = 2;
  main.VERBINDUNGPRFEN1CLICK();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Information);
  EXPECT_EQ(ui.messages[0].text, "Programmer ready");
  EXPECT_EQ(main.StatusMsg.text, "Ready");
  EXPECT_FALSE(ui.busy);
}

TEST_F(PortTest, ConnectionTestWithoutProgrammer) {
  // The port is changed behind the window's back, without a SER click, so the connection test has
  // to go by AKTPORT as it is now.
  CoTypVar::AKTPORT = 3;
  main.VERBINDUNGPRFEN1CLICK();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(ui.messages[0].text, "Programmer nicht erkannt");
  EXPECT_EQ(main.StatusMsg.text, "Nicht bereit");
  EXPECT_EQ(main.LSProgTyp.text, "???");
}

TEST_F(PortTest, DirectoryReadWithoutProgrammerKeepsTheCaptions) {
  // Taken after the fixture has read the directory. A failed read must not put the generic text or
  // half a list in its place.
  const std::string before = slotCaption(main, 1);
  CoTypVar::AKTPORT = 3;
  main.MI_LOADFILELISTCLICK();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Fehler in Routine : ReadFileListFromVardo");
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
  EXPECT_EQ(slotCaption(main, 1), before);
}

TEST_F(PortTest, LaterActivationsOpenTheClosedLinkForTheirTest) {
  // Written after the first activation, so the caption at the end proves that a later activation
  // reads the directory again.
  storeSlot(*programmer, 0, 3, "NEU");
  main.FORMACTIVATE();  // the first activation closed the serial link
  EXPECT_EQ(main.LSProgTyp.text, "Vardo. / 8 MByte / 16 / Vers.: 50");
  EXPECT_EQ(main.StatusMsg.text, "Bereit");
  EXPECT_EQ(slotCaption(main, 1), "P.: 1 --> NEU / Vers.: 3");
}

}  // namespace
}  // namespace vardo::test
