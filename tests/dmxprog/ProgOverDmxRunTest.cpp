// SPDX-License-Identifier: GPL-3.0-or-later
// Programming fixtures over DMX, end to end against the simulated programmer and its fixtures.
#include "DmxFixture.h"

#include "Words.h"
#include "common/Choices.h"

#include <algorithm>

namespace vardo::test {
namespace {

constexpr int kMega16 = 21;  // 16 KiB flash, 128-byte pages
constexpr int kType = 7;     // device type the images name
constexpr int kOtherType = 8;

std::vector<uint8_t> expectedFlash(const std::string& image, size_t flashSize) {
  std::vector<uint8_t> f(flashSize, 0xFF);
  std::copy(image.begin(), image.end(), f.begin());
  return f;
}

size_t countOf(const std::vector<uint8_t>& v, uint8_t b) { return size_t(std::count(v.begin(), v.end(), b)); }

// The first data word after the first pointer reset: the version word.
std::pair<int, int> versionWord(const std::vector<uint8_t>& t) {
  const auto it = std::find(t.begin(), t.end(), 245);
  if (t.end() - it < 5) return {-1, -1};
  return {sim::decodeWordByte(it[1], it[2]), sim::decodeWordByte(it[3], it[4])};
}

TEST_F(DmxTest, FixturesOfTheImagesTypeGetTheImageAndOthersAreUntouched) {
  startProgrammer({{kType, kMega16, 1}, {kOtherType, kMega16, 1}, {kType, kMega16, 1}});
  const std::vector<uint8_t> otherBefore = programmer->fixtures()[1].flash;
  const std::string image = fixtureImage(1000, kMega16, 3, kType);
  useImage(image, kMega16);

  programOverMenu();

  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  for (int i : {0, 2}) {
    const auto& f = programmer->fixtures()[size_t(i)];
    EXPECT_EQ(f.flash, expectedFlash(image, f.flash.size())) << "fixture " << i;
    EXPECT_EQ(f.updates(), 1);
    EXPECT_EQ(f.version(), 3);
    EXPECT_FALSE(f.inBootloader());
  }
  const auto& other = programmer->fixtures()[1];
  EXPECT_EQ(other.flash, otherBefore);
  EXPECT_EQ(other.updates(), 0);
  EXPECT_EQ(programmer->dmx().tunnelOverflows(), 0);

  // 1000 bytes in pages of 128: eight pages (the last 24 bytes from the buffer's fill), then the
  // start of the main processor, the last tunnel byte of the run.
  const auto t = tunnel();
  EXPECT_EQ(countOf(t, 248), 8u);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), 246);
  // The last line says the run ended, after the fixtures were sent the stop frame.
  EXPECT_EQ(dialog.LInfo.caption, "Programmierung beendet !");
  EXPECT_EQ(dialog.ProgBar.max, 1000);
  EXPECT_EQ(dialog.ProgBar.position, 1024);
  EXPECT_EQ(dialog.PB_ProgBuffer.position, 0);
  EXPECT_TRUE(dialog.BtnProgOvDmx.enabled);
  EXPECT_FALSE(dialog.BtnCancelProgOvDmx.enabled);
  EXPECT_FALSE(ui.busy);
  EXPECT_EQ(CoTypVar::FILENAMEARY[1], CoTypVar::AKTFILENAME);
  EXPECT_EQ(languageSets, 1);
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(tap->open);
  // Bootloader start (5.65 s), erase (5 s), the pause before the start (2 s), the stop frame.
  EXPECT_GT(clock.slept, 14000);
}

TEST_F(DmxTest, ImageOfWholePagesGetsOneMorePageOfFill) {
  startProgrammer({{kType, kMega16, 1}});
  const std::string image = fixtureImage(1024, kMega16, 4, kType);
  useImage(image, kMega16);

  programOverMenu();

  EXPECT_EQ(countOf(tunnel(), 248), 9u);
  EXPECT_EQ(dialog.ProgBar.position, 1152);
  const auto& f = programmer->fixtures()[0];
  EXPECT_EQ(f.flash, expectedFlash(image, f.flash.size()));
}

TEST_F(DmxTest, VersionWordNamesTheImageVersionUnlessTheBoxIsTicked) {
  struct Case {
    bool sameVersionBox;
    int fixtureVersion;
    std::pair<int, int> word;
    bool programmed;
  };
  const Case cases[] = {
      {false, 1, {0x21, 0}, true},    // another version: programmed
      {false, 0x21, {0x21, 0}, false},  // the installed version: the fixture refuses
      {true, 0x21, {255, 255}, true},   // the box forces the same version
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "box " << c.sameVersionBox << " fixture version " << c.fixtureVersion);
    tap->sent.clear();
    startProgrammer({{kType, kMega16, c.fixtureVersion}});
    const auto before = programmer->fixtures()[0].flash;
    const std::string image = fixtureImage(600, kMega16, 0x21, kType);
    useImage(image, kMega16);

    programOverMenu([&c](TFProgOverDMX& d) { d.CB_VProg.checked = c.sameVersionBox; });

    const auto t = tunnel();
    EXPECT_EQ(versionWord(t), c.word);
    // Then the word (0, 0) and the end of the version words.
    const auto it = std::find(t.begin(), t.end(), 245);
    ASSERT_GE(t.end() - it, 10);
    EXPECT_EQ(std::vector<uint8_t>(it + 5, it + 10),
              (std::vector<uint8_t>{254, choices::kWordMaskLow, 254, choices::kWordMaskLow, 249}));
    const auto& f = programmer->fixtures()[0];
    EXPECT_EQ(f.updates(), c.programmed ? 1 : 0);
    EXPECT_EQ(f.flash, c.programmed ? expectedFlash(image, f.flash.size()) : before);
    EXPECT_EQ(f.version(), 0x21);
  }
}

TEST_F(DmxTest, CancelStopsAfterThePageAndSendsTheStopFrameButNoStart) {
  startProgrammer({{kType, kMega16, 1}});
  const std::string image = fixtureImage(4000, kMega16, 2, kType);
  useImage(image, kMega16);
  ui.onProcessEvents = [this] {
    if (countOf(tunnel(), 248) == 3) dialog.BTNCANCELPROGOVDMXCLICK();
  };

  programOverMenu();

  const auto ts = tunnelStream(tap->sent);
  EXPECT_EQ(countOf(ts.bytes, 248), 3u);
  EXPECT_EQ(countOf(ts.bytes, 246), 0u);
  EXPECT_EQ(dialog.LInfo.caption, "Programmierung abgebrochen !");
  EXPECT_EQ(dialog.ProgBar.position, 0);
  EXPECT_TRUE(dialog.BtnProgOvDmx.enabled);
  EXPECT_FALSE(dialog.BtnCancelProgOvDmx.enabled);
  // After the last tunnel byte: a synchronisation, then the frame that sends the fixtures back
  // (channels 1..7: signature, 5, 11, the device type).
  const std::vector<uint8_t> after(tap->sent.begin() + long(ts.at.back()), tap->sent.end());
  const auto& sig = choices::kDmxBootFrameSignature;
  const std::vector<uint8_t> stopFrame = {0xE0, 0, 0xEB, 0, 0xEC, sig[0], 0xEC, sig[1], 0xEC, sig[2], 0xEC, sig[3],
                                          0xEC, 5, 0xEC, 11, 0xEC, kType};
  EXPECT_NE(std::search(after.begin(), after.end(), stopFrame.begin(), stopFrame.end()), after.end());
  const std::vector<uint8_t> sync = {0xAA, 0x55, 0x5A, 0xA5};
  EXPECT_NE(std::search(after.begin(), after.end(), sync.begin(), sync.end()), after.end());
  // Erased and written as far as the three pages sent.
  const auto& f = programmer->fixtures()[0];
  EXPECT_EQ(f.flash, expectedFlash(image.substr(0, 384), f.flash.size()));
  // The stop frame does not start a half-written application: the bootloader keeps running.
  EXPECT_TRUE(f.inBootloader());
  EXPECT_EQ(f.version(), 1);
  EXPECT_FALSE(dialog.LASTRUNOK);
  EXPECT_EQ(CoTypVar::FILENAMEARY[1], CoTypVar::AKTFILENAME);
}

TEST_F(DmxTest, WithoutProgrammerTheMenuRefusesAndTheButtonReportsNotReady) {
  sim::Options silent;
  silent.identity = sim::Identity::Silent;
  startProgrammer({{kType, kMega16, 1}}, silent);
  useImage(fixtureImage(600, kMega16, 2, kType), kMega16);

  MI_PROGOVERDMXCLICK(dialog, frame);
  ASSERT_EQ(ui.texts(), std::vector<std::string>{"Keine Verbindung zum Programmer --> COM-Port pruefen"});
  EXPECT_TRUE(ui.shownWindows.empty());
  EXPECT_EQ(refreshes, 1);

  ui.messages.clear();
  dialog.BTNPROGOVDMXCLICK();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
  EXPECT_EQ(ui.messages[0].text, "Programmer nicht bereit");
  EXPECT_EQ(dialog.LInfo.caption, "Programmer nicht bereit");
  EXPECT_TRUE(tunnel().empty());
  EXPECT_EQ(programmer->fixtures()[0].updates(), 0);
  EXPECT_TRUE(dialog.BtnProgOvDmx.enabled);
  EXPECT_FALSE(tap->open);
}

TEST_F(DmxTest, TooLittleDataIsRefusedBeforeThePortOpens) {
  startProgrammer({{kType, kMega16, 1}});
  useImage(std::string(10, '\x01'), kMega16);  // MEMSTOPADR 9
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  frame.lkorr = [](const std::string& s) {
    return s == "Keine Daten im Puffer --> Daten laden." ? std::string("No data in buffer --> load file") : s;
  };

  MI_PROGOVERDMXCLICK(dialog, frame);

  EXPECT_EQ(ui.texts(), std::vector<std::string>{"No data in buffer --> load file"});
  EXPECT_EQ(tap->connects, 0);
  EXPECT_EQ(status, "cleared");
  EXPECT_EQ(refreshes, 1);
}

// A programmer that stops answering, or whose tunnel never empties, ends the run as a failure
// after the page in hand: that page is not programmed, no further page is sent, and the red text
// says that the fixtures may still be in their bootloader.
struct LostCase {
  const char* name;
  bool silent;  // else every answer reads as a full tunnel (and the identification fails)
};

class DmxLostTest : public DmxTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(DmxLostTest, EndsTheRunAsAFailureWithoutTheNextPage) {
  startProgrammer({{kType, kMega16, 1}});
  useImage(fixtureImage(2000, kMega16, 2, kType), kMega16);
  bool lost = false;
  ui.onProcessEvents = [&] {
    if (lost || countOf(tunnel(), 248) != 2) return;
    if (GetParam().silent) {
      programmer->faults() = sim::Faults({0, 0, 0, 0, 1});  // silent from here on
    } else {
      tap->filter = [this](int) {
        clock.sleepMs(1);  // the answer's time on the wire
        return 127;
      };
    }
    lost = true;
  };

  programOverMenu();

  EXPECT_TRUE(lost);
  EXPECT_EQ(countOf(tunnel(), 248), 2u);
  EXPECT_EQ(countOf(tunnel(), 246), 0u);
  EXPECT_FALSE(dialog.LASTRUNOK);
  EXPECT_EQ(dialog.LInfo.caption, UProgOverDmx::kContactLost);
  EXPECT_EQ(dialog.LInfo.textColour, colours::Red);
  EXPECT_TRUE(programmer->fixtures()[0].inBootloader());
  EXPECT_EQ(programmer->fixtures()[0].version(), 1);
  EXPECT_TRUE(dialog.BtnProgOvDmx.enabled);
  EXPECT_FALSE(tap->open);
  EXPECT_LT(clock.slept, 60 * 1000);
}

INSTANTIATE_TEST_SUITE_P(Programmer, DmxLostTest,
                         ::testing::Values(LostCase{"Silent", true}, LostCase{"TunnelNeverEmpties", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(DmxTest, LostContactIsTextedInEnglish) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  EXPECT_EQ(UProgOverDmx::LKORR(UProgOverDmx::kContactLost),
            "No answer from the programmer: the fixtures may be left in their bootloader, please repeat the "
            "programming !");
}

TEST_F(DmxTest, FileGoneBeforeTheRunLeavesTheFixturesAlone) {
  startProgrammer({{kType, kMega16, 1}});
  useImage(fixtureImage(600, kMega16, 2, kType), kMega16);
  const auto before = programmer->fixtures()[0].flash;
  ui.onShow["TFProgOverDMX"] = [this](Window&) {
    std::filesystem::remove(CoTypVar::AKTFILENAME);
    dialog.BTNPROGOVDMXCLICK();
  };

  MI_PROGOVERDMXCLICK(dialog, frame);

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
  EXPECT_NE(ui.messages[0].text.find("File not found"), std::string::npos);
  EXPECT_EQ(dialog.LInfo.caption, ui.messages[0].text);
  EXPECT_TRUE(tunnel().empty());
  EXPECT_EQ(programmer->fixtures()[0].flash, before);
  EXPECT_FALSE(programmer->fixtures()[0].inBootloader());
  EXPECT_TRUE(dialog.BtnProgOvDmx.enabled);
}

TEST_F(DmxTest, EnglishRunShowsTheEnglishSteps) {
  startProgrammer({{kType, kMega16, 1}});
  useImage(fixtureImage(300, kMega16, 2, kType), kMega16);
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  std::vector<std::string> steps;
  ui.onProcessEvents = [&] {
    if (steps.empty() || steps.back() != dialog.LInfo.caption) steps.push_back(dialog.LInfo.caption);
  };

  programOverMenu();

  EXPECT_EQ(dialog.Caption, "Program fixture via RS485 (DMX)");
  // In the order things happen: the end is told only when the run has ended.
  const std::vector<std::string> expected = {"", "Start boot loader...", "Erase AVR ...", "Program AVR memory ....",
                                             "Start Main-CPU..."};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(dialog.LInfo.caption, "Programming finished !");
}

}  // namespace
}  // namespace vardo::test
