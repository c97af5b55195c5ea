// SPDX-License-Identifier: GPL-3.0-or-later
// The programmer's firmware update from the main menu, end to end against the simulated
// programmer and its bootloader.
#include "UpdateFixture.h"

#include <algorithm>
#include <cstdlib>

namespace vardo::test {
namespace {

constexpr const char* kRestarted = "VARDO neu gestartet !!!";
// The status line while the programmer is sought and its bootloader started.
constexpr const char* kConnecting = "Verbindung mit VARDO aufbauen";
// The status line while the programmer restarts and is checked.
constexpr const char* kRestarting = "VARDO wird neu gestartet ...";

TEST_F(UpdateTest, WritesTheFirmwareAndTheProgrammerReportsTheNewVersion) {
  ASSERT_EQ(programmer->firmwareVersion(), 50);
  const auto image = firmwareImage(1000, 51);
  const std::string path = writeFirmwareFile("VARDO2_V51.hex", image);
  ui.fileAnswers.push_back(path);
  CoTypVar::AKTFILENAME = "/old/image.hex";
  CoTypVar::PROZTYP = 34;  // the firmware image names processor 25
  CoTypVar::FUSELOW = 0xE4;

  // What the window can paint: its step text each time events are let through.
  std::vector<std::string> painted;
  ui.onProcessEvents = [&] {
    if (painted.empty() || painted.back() != window.L_Info.caption) painted.push_back(window.L_Info.caption);
  };
  const int64_t startMs = clock.now;

  MI_VARDO2UPDATECLICK(window, frame);

  // Every wait had a status text above it.
  EXPECT_EQ(blankStatusWaitMs, 0);
  EXPECT_GT(clock.now - startMs, 10000);  // the waits were there: bootloader start, erase, restart

  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  EXPECT_EQ(window.PRGSTATUS, 0);
  // Every step is painted before the wait that follows it.
  for (const char* step : {"Verbindung mit VARDO aufbauen", "Verbindung hergestellt !",
                           "Speicher im VARDO2 loeschen ...", "Speicher ist geloescht !",
                           "Speicher im VARDO2 programmieren ...", "Speicher ist programmiert !"}) {
    EXPECT_NE(std::find(painted.begin(), painted.end(), step), painted.end()) << step;
  }
  const auto& app = programmer->bootloader().application();
  ASSERT_GE(app.size(), 1024u);
  EXPECT_EQ(std::vector<uint8_t>(app.begin(), app.begin() + 1000), image);
  EXPECT_EQ(std::vector<uint8_t>(app.begin() + 1000, app.begin() + 1024), std::vector<uint8_t>(24, 0xFF));
  EXPECT_EQ(programmer->mode(), sim::Simulator::Mode::Application);
  EXPECT_EQ(programmer->firmwareVersion(), 51);
  EXPECT_EQ(progrout::PROGRTYP, progrout::VARDO);
  EXPECT_EQ(progrout::PGVERS, 51);

  // 1000 bytes in pages of 128 words: four pages, each acknowledged.
  EXPECT_EQ(commandsSent(248), 4u);
  EXPECT_EQ(wordWrites(), 4u * 128u);
  EXPECT_EQ(commandsSent(246), 1u);
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  // Not the program folder with the settings: none was used yet and the old image's folder does
  // not exist, so the home folder.
  ASSERT_NE(std::getenv("HOME"), nullptr);
  EXPECT_EQ(ui.fileDialogs[0].initialDir, std::string(std::getenv("HOME")) + "/");
  EXPECT_EQ(ui.fileDialogs[0].filter, "HEX-Dateien (*.HEX *.hex);;Alle Dateien (*)");
  EXPECT_EQ(ui.shownWindows, std::vector<std::string>{"TFVardo2Update"});
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(window.L_Info.caption, "Speicher ist programmiert !");
  EXPECT_EQ(window.PB_Prog.max, 999);
  EXPECT_EQ(window.PB_Prog.position, 998);

  const std::vector<std::string> statuses = {kConnecting, "Update  VARDO .....", "Update OK !", kRestarting,
                                             kRestarted};
  EXPECT_EQ(statusHistory, statuses);
  // The firmware does not stay as the current image.
  EXPECT_EQ(CoTypVar::AKTFILENAME, "");
  EXPECT_GT(MemRout::MEMSTARTADR, MemRout::MEMSTOPADR);
  // The processor and fuses the user had stay: the update's image named none of its own for them.
  EXPECT_EQ(CoTypVar::PROZTYP, 34);
  EXPECT_EQ(CoTypVar::FUSELOW, 0xE4);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(fileNameVisibleCalls, 1);
  EXPECT_FALSE(tap->open);
  EXPECT_FALSE(ui.busy);
}

TEST_F(UpdateTest, ImageEndingOnAPageBoundarySendsNoExtraPage) {
  ui.fileAnswers.push_back(writeFirmwareFile("VARDO3_S2.HEX", firmwareImage(512, 52)));

  MI_VARDO2UPDATECLICK(window, frame);

  EXPECT_EQ(window.PRGSTATUS, 0);
  EXPECT_EQ(commandsSent(248), 2u);
  EXPECT_EQ(programmer->firmwareVersion(), 52);
}

TEST_F(UpdateTest, OnlyFileNamesWithAFirmwarePrefixAreAccepted) {
  struct Case {
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {"vardo2_v60.hex", true},   {"Vardo3_Serie.hex", true}, {"QMX4_SV07.hex", true},
      {"VARDO2_S.hex", true},     {"VARDO4_V1.hex", false},     {"VARDO2-V1.hex", false},
      {"xVARDO2_V1.hex", false},  {"VARDO2.hex", false},        {"QMX4_SV1.hex", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UVardo2Update::isFirmwareFileName(std::string("/some/VARDO2_V/") + c.name), c.accepted);
  }
  // "VARDO2.hex" is shorter than the 8 characters compared.
  EXPECT_FALSE(UVardo2Update::isFirmwareFileName("VARDO2_"));
}

TEST_F(UpdateTest, RefusedNameLeavesTheFirmwareAloneAndRestartsTheProgrammer) {
  ui.fileAnswers.push_back(writeFirmwareFile("FIRMWARE_V51.hex", firmwareImage(1000, 51)));

  MI_VARDO2UPDATECLICK(window, frame);

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
  EXPECT_EQ(ui.messages[0].text, "Nur VARDO2 oder VARDO3 - Datei erlaubt !!!");
  EXPECT_EQ(statusHistory.at(1), "Nur VARDO2 oder VARDO3 - Datei erlaubt !!!");
  EXPECT_EQ(lastStatus(), kRestarted);
  EXPECT_EQ(commandsSent(247), 0u);
  EXPECT_TRUE(programmer->bootloader().application().empty());
  EXPECT_EQ(programmer->mode(), sim::Simulator::Mode::Application);
  EXPECT_EQ(progrout::PGVERS, 50);
}

TEST_F(UpdateTest, BrokenRecordIsReportedAndTheProgrammerRestarted) {
  const std::string path = dir.file("VARDO2_V53.hex");
  // The second record's checksum is wrong.
  dir.write("VARDO2_V53.hex", ":020000000102FB\r\n:02000200030400\r\n:00000001FF\r\n");

  ui.fileAnswers.push_back(path);
  MI_VARDO2UPDATECLICK(window, frame);

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
  EXPECT_FALSE(ui.messages[0].text.empty());
  EXPECT_EQ(statusHistory.at(1), ui.messages[0].text);
  EXPECT_EQ(lastStatus(), kRestarted);
  EXPECT_EQ(commandsSent(247), 0u);
  EXPECT_EQ(commandsSent(246), 1u);
  EXPECT_TRUE(programmer->bootloader().application().empty());
  EXPECT_GT(MemRout::MEMSTARTADR, MemRout::MEMSTOPADR);
}

TEST_F(UpdateTest, FailuresGiveTheirResultAndStillRestartTheProgrammer) {
  struct Case {
    const char* what;
    uint8_t command;
    int nth;
    int answer;
    int language;
    int32_t result;
    const char* text;
    size_t erases;
    bool applicationLost;  // the erase happened, only its answers were lost
  };
  const Case cases[] = {
      {"second page refused", 248, 2, 21, 1, 3, "Fehler bei der Programmierung des VARDO", 1, false},
      {"second page unanswered", 248, 2, -1, 2, 3, "Error during programming Vardo", 1, false},
      {"erase unanswered twice", 247, 1, -1, 1, 2, "Fehler bei Speicher löschen", 2, true},
      {"bootloader silent in the window", 241, 2, -1, 2, 1, "no contact to Vardo. Turn on Vardo", 0, false},
      {"no page size", 242, 1, -1, 1, 1, "Serieller Port nicht initialisierbar oder VARDO nicht eingeschaltet", 0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetUpdateProcessState();
    CoTypVar::AKTPORT = 1;
    CoTypVar::BAUD = 115200;
    CoVarStd::LANGUAGE = c.language;
    startProgrammer();
    *tap = LinkTap{};
    ui.messages.clear();
    statusHistory.clear();
    answerTo(c.command, c.nth, c.answer);
    if (c.command == 247) answerTo(247, 2, -1);
    if (c.command == 241) answerTo(241, 3, -1);
    ui.fileAnswers.push_back(writeFirmwareFile("VARDO2_V60.hex", firmwareImage(1000, 60)));

    MI_VARDO2UPDATECLICK(window, frame);

    EXPECT_EQ(window.PRGSTATUS, c.result);
    ASSERT_EQ(ui.messages.size(), c.applicationLost ? 2u : 1u);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Plain);
    EXPECT_EQ(ui.messages[0].text, c.text);
    EXPECT_EQ(commandsSent(247), c.erases);
    EXPECT_EQ(commandsSent(246), 1u);
    EXPECT_EQ(statusHistory.at(2), "Update  Error !!!");
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(tap->open);
    // The programmer runs an application again (the old one, or what the pages left of it); an
    // erased one it cannot start, and says so.
    if (c.applicationLost) {
      EXPECT_EQ(ui.messages[1].text, "VARDO konnte nicht gestartet werden !!!");
      EXPECT_EQ(programmer->mode(), sim::Simulator::Mode::Bootloader);
    } else {
      EXPECT_EQ(programmer->mode(), sim::Simulator::Mode::Application);
    }
  }
}

// The page size is asked twice: an answer changed on the link (the two differ, or one is no page
// size an AVR can have) gives result 1 before anything is erased, and the old firmware runs on.
TEST_F(UpdateTest, APageSizeAnswerChangedOnTheLinkIsRefusedBeforeTheErase) {
  struct Case {
    const char* what;
    int nth;
    int answer;
  };
  const Case cases[] = {
      {"first answer 12 (no power of two)", 1, 12},
      {"first answer 4 (the second says 8)", 1, 4},
      {"second answer 4", 2, 4},
      {"second answer missing", 2, -1},
      {"first answer 0", 1, 0},
      {"first answer 32 (beyond 16)", 1, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetUpdateProcessState();
    CoTypVar::AKTPORT = 1;
    CoTypVar::BAUD = 115200;
    startProgrammer();
    *tap = LinkTap{};
    ui.messages.clear();
    answerTo(242, c.nth, c.answer);
    ui.fileAnswers.push_back(writeFirmwareFile("VARDO2_V60.hex", firmwareImage(1000, 60)));

    MI_VARDO2UPDATECLICK(window, frame);

    EXPECT_EQ(window.PRGSTATUS, 1);
    EXPECT_EQ(commandsSent(242), 2u);
    EXPECT_EQ(commandsSent(247), 0u);
    EXPECT_EQ(wordWrites(), 0u);
    EXPECT_EQ(programmer->mode(), sim::Simulator::Mode::Application);
    EXPECT_EQ(programmer->firmwareVersion(), 50);
  }
  for (int words = 1; words <= 512; ++words) {
    const bool avr = words == 16 || words == 32 || words == 64 || words == 128 || words == 256;
    EXPECT_EQ(UVardo2Update::isAvrPageSize(words), avr) << words;
  }
}

// After the restart the application must answer the identification: a programmer still in its
// bootloader has not restarted. And the restarted programmer must report the file's version.
TEST_F(UpdateTest, ARestartThatLeavesTheBootloaderRunningOrAnotherVersionIsAFailure) {
  tap->onWrite = [&](const std::vector<uint8_t>& w) {
    if (w == std::vector<uint8_t>{246}) programmer->setMode(sim::Simulator::Mode::Bootloader);
  };
  ui.fileAnswers.push_back(writeFirmwareFile("VARDO2_V51.hex", firmwareImage(1000, 51)));
  MI_VARDO2UPDATECLICK(window, frame);
  EXPECT_EQ(window.PRGSTATUS, 0);
  EXPECT_EQ(progrout::PROGRTYP, progrout::VARDOBL);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"VARDO konnte nicht gestartet werden !!!"});
  EXPECT_EQ(lastStatus(), "VARDO konnte nicht gestartet werden !!!");

  resetUpdateProcessState();
  CoTypVar::AKTPORT = 1;
  CoTypVar::BAUD = 115200;
  startProgrammer();
  *tap = LinkTap{};
  ui.messages.clear();
  answerTo(0xC2, 2, 50);  // the restarted programmer's version answer
  ui.fileAnswers.push_back(writeFirmwareFile("VARDO2_V51.hex", firmwareImage(1000, 51)));
  MI_VARDO2UPDATECLICK(window, frame);
  EXPECT_EQ(window.PRGSTATUS, 0);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"VARDO meldet Firmware-Version 50, die Datei hat Version 51 !!!"});
  EXPECT_EQ(lastStatus(), "VARDO meldet Firmware-Version 50, die Datei hat Version 51 !!!");
}

TEST_F(UpdateTest, EraseAnsweredOnTheRetrySucceeds) {
  answerTo(247, 1, -1);
  ui.fileAnswers.push_back(writeFirmwareFile("VARDO2_V61.hex", firmwareImage(700, 61)));

  MI_VARDO2UPDATECLICK(window, frame);

  EXPECT_EQ(window.PRGSTATUS, 0);
  EXPECT_EQ(commandsSent(247), 2u);
  EXPECT_EQ(programmer->firmwareVersion(), 61);
}

TEST_F(UpdateTest, BootloaderThatNeverAnswersStopsBeforeTheFileDialog) {
  tap->filter = [this](int b) { return tap->writes.back() == std::vector<uint8_t>{241} ? -1 : b; };

  MI_VARDO2UPDATECLICK(window, frame);

  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
  EXPECT_EQ(ui.messages[0].text, "Bootloader konnte nicht gestartet werden !!!");
  EXPECT_EQ(ui.messages[1].kind, MsgKind::Information);
  EXPECT_EQ(ui.messages[1].text, "ON-Taste waehrend UPDATE gedrueckt halten");
  EXPECT_EQ(statusHistory,
            (std::vector<std::string>{kConnecting, "Bootloader konnte nicht gestartet werden !!!"}));
  EXPECT_TRUE(ui.fileDialogs.empty());
  EXPECT_EQ(commandsSent(246), 0u);
  EXPECT_EQ(commandsSent(241), 2u);
  EXPECT_FALSE(tap->open);
  EXPECT_FALSE(ui.busy);
}

TEST_F(UpdateTest, CancelledDialogKeepsTheBufferAndRestartsTheProgrammer) {
  MemRout::CLEARMEM();
  for (int a = 0; a < 100; ++a) MemRout::WRITEBYTE(a, a);
  CoTypVar::AKTFILENAME = "/keep/me.bin";
  CoTypVar::PROZTYP = 25;
  ui.fileAnswers.push_back(std::nullopt);

  MI_VARDO2UPDATECLICK(window, frame);

  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(MemRout::MEMSTOPADR, 99);
  EXPECT_EQ(MemRout::READBYTE(42), 42);
  EXPECT_EQ(CoTypVar::AKTFILENAME, "/keep/me.bin");
  EXPECT_EQ(CoTypVar::PROZTYP, 25);
  EXPECT_EQ(commandsSent(246), 1u);
  EXPECT_EQ(statusHistory, (std::vector<std::string>{kConnecting, kRestarting, kRestarted}));
  EXPECT_EQ(blankStatusWaitMs, 0);
  EXPECT_EQ(programmer->mode(), sim::Simulator::Mode::Application);
  EXPECT_EQ(progrout::PROGRTYP, progrout::VARDO);
}

TEST_F(UpdateTest, ProgrammerLeavingItsBootloaderMidUpdateEndsWithResultThree) {
  int pages = 0;
  tap->onWrite = [&](const std::vector<uint8_t>& w) {
    if (w == std::vector<uint8_t>{248} && ++pages == 2) programmer->setMode(sim::Simulator::Mode::Application);
  };
  ui.fileAnswers.push_back(writeFirmwareFile("VARDO2_V62.hex", firmwareImage(3000, 62)));

  MI_VARDO2UPDATECLICK(window, frame);

  EXPECT_EQ(window.PRGSTATUS, 3);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Fehler bei der Programmierung des VARDO"});
  EXPECT_EQ(commandsSent(246), 1u);
  EXPECT_EQ(lastStatus(), kRestarted);
  EXPECT_FALSE(tap->open);
  EXPECT_LT(clock.slept, 60000);
}

TEST_F(UpdateTest, RefusedStartIsReported) {
  // An image without a reset vector: the bootloader refuses to start it.
  auto image = firmwareImage(600, 63);
  image[0] = image[1] = 0xFF;
  ui.fileAnswers.push_back(writeFirmwareFile("VARDO2_V63.hex", image));

  MI_VARDO2UPDATECLICK(window, frame);

  EXPECT_EQ(window.PRGSTATUS, 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
  EXPECT_EQ(ui.messages[0].text, "VARDO konnte nicht gestartet werden !!!");
  EXPECT_EQ(lastStatus(), "VARDO konnte nicht gestartet werden !!!");
  EXPECT_EQ(programmer->mode(), sim::Simulator::Mode::Bootloader);
  EXPECT_EQ(progrout::PROGRTYP, progrout::VARDOBL);
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(ui.busy);
}

}  // namespace
}  // namespace vardo::test
