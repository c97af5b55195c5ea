// SPDX-License-Identifier: GPL-3.0-or-later
// Reserving serial numbers in the settings file: what refuses a reservation, and what a number
// set by hand does.
#include "settings/DefaultData.h"
#include "settings/SerialNumbers.h"
#include "settings/SettingsFixture.h"

#include <gmock/gmock.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

namespace vardo::test {
namespace {

using namespace vardo::CoTypVar;
using ::testing::HasSubstr;

class SerialNumbersTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  }
  // A settings file of defaults whose counter line (95) is `counterLine`, or that is cut off
  // after `keepLines` lines; then the program's start.
  void startWith(const std::string& counterLine, int keepLines = DEFAULTFILELINES) {
    setDefaultData();
    std::vector<std::string> lines = defaultDataLines();
    lines[94] = counterLine;
    std::string bytes;
    for (int i = 0; i < keepLines; ++i) bytes += lines[size_t(i)] + "\r\n";
    dir.write(DEFAULTFILENAME, bytes);
    LOADDEFAULTDATA();
    CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  }
  // What another vardo process does to the file between two of this process's steps: it takes
  // numbers, so the counter line moves on.
  void advanceCounterAsAnotherProcess(int32_t counter) {
    std::vector<std::string> lines = crlfLines(dir.read(DEFAULTFILENAME));
    lines[94] = std::to_string(counter);
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    dir.write(DEFAULTFILENAME, bytes);
  }
  std::string settingsLine(int n) { return readDefaultDataLine(dir.file(DEFAULTFILENAME), n).value_or("?"); }
};

TEST_F(SerialNumbersTest, TheCounterIsAdvancedOnTheDiskBeforeTheNumberIsUsed) {
  startWith("117");
  EXPECT_EQ(reserveSerialNumber(), "");
  EXPECT_EQ(reservedSerialNumber(), 117);
  EXPECT_EQ(BLSERNR, 117);
  EXPECT_EQ(settingsLine(95), "118");
  EXPECT_EQ(reserveSerialNumber(), "");  // still outstanding: the same number
  EXPECT_EQ(reservedSerialNumber(), 117);
  serialNumberUsed();
  EXPECT_EQ(BLSERNR, 118);
  EXPECT_EQ(reserveSerialNumber(), "");
  EXPECT_EQ(reservedSerialNumber(), 118);
  returnSerialNumber();  // not programmed: no later one was taken, so it goes back
  EXPECT_EQ(settingsLine(95), "118");
  EXPECT_EQ(settingsLine(8), "1");  // the rest of the file as it was
}

// Following the file is not setting a number by hand: a counter another process moved is never
// written back, and a number it holds is never reserved again.
TEST_F(SerialNumbersTest, ACounterMovedByAnotherProcessIsFollowedNeverTakenBack) {
  startWith("200");
  ASSERT_EQ(reserveSerialNumber(), "");
  EXPECT_EQ(reservedSerialNumber(), 200);
  serialNumberUsed();
  advanceCounterAsAnotherProcess(205);
  followFileSerialNumber();
  EXPECT_EQ(BLSERNR, 205);
  advanceCounterAsAnotherProcess(210);  // 205 .. 209 are the other process's now
  SAVEDEFAULTDATA();
  EXPECT_EQ(serialCounterInFile(), 210);
  ASSERT_EQ(reserveSerialNumber(), "");
  EXPECT_EQ(reservedSerialNumber(), 210);
  EXPECT_EQ(serialCounterInFile(), 211);
}

// A number set by hand is delivered to the file by the next save; from then on the file counts,
// so a number another process took after the save is not handed out a second time.
TEST_F(SerialNumbersTest, ANumberSetByHandCountsOnceItIsInTheFile) {
  startWith("200");
  setSerialNumberByHand(500);
  SAVEDEFAULTDATA();
  EXPECT_EQ(serialCounterInFile(), 500);
  advanceCounterAsAnotherProcess(501);  // another process programmed 500
  ASSERT_EQ(reserveSerialNumber(), "");
  EXPECT_EQ(reservedSerialNumber(), 501);
}

struct DamagedCase {
  const char* name;
  const char* counterLine;
  int keepLines;
  const char* says;
};

class DamagedCounterTest : public SerialNumbersTest, public ::testing::WithParamInterface<DamagedCase> {};

// A counter that cannot be read never lets numbering start again at 100: the reservation is
// refused, naming the file and the line, until the next number is set by hand.
TEST_P(DamagedCounterTest, RefusesUntilTheNextNumberIsSetByHand) {
  const DamagedCase& c = GetParam();
  startWith(c.counterLine, c.keepLines);
  dir.write(HISTORYFILENAME, "Prog-Datum/Zeit : 05.03.2024/09:05:07  Datei : /a.hex  SerNr : 100\r\n"
                             "Prog-Datum/Zeit : 05.03.2024/09:05:07  Datei : /a.hex  SerNr : 101\r\n");
  const std::string before = dir.read(DEFAULTFILENAME);
  const std::string refusal = reserveSerialNumber();
  EXPECT_THAT(refusal, HasSubstr("line 95 of " + dir.file(DEFAULTFILENAME) + " " + c.says));
  EXPECT_THAT(refusal, HasSubstr("set the next serial number by hand"));
  EXPECT_EQ(reservedSerialNumber(), std::nullopt);
  EXPECT_EQ(dir.read(DEFAULTFILENAME), before);
  EXPECT_NE(reserveSerialNumber(), "");  // and again

  // The user's explicit number, even the default one, counts; 100 was used already.
  setSerialNumberByHand(100);
  ASSERT_EQ(scriptedUi.messages.size(), 1u);
  EXPECT_EQ(scriptedUi.messages[0].kind, MsgKind::Warning);
  EXPECT_THAT(scriptedUi.messages[0].text, HasSubstr("100 already appears in " + dir.file(HISTORYFILENAME) + " (line 1)"));
  setSerialNumberByHand(102);
  EXPECT_EQ(scriptedUi.messages.size(), 1u);
  EXPECT_EQ(reserveSerialNumber(), "");
  EXPECT_EQ(reservedSerialNumber(), 102);
  EXPECT_EQ(serialCounterInFile(), 103);  // the file is whole again
  EXPECT_EQ(crlfLines(dir.read(DEFAULTFILENAME)).size(), size_t(DEFAULTFILELINES));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedCounterTest,
                         ::testing::Values(DamagedCase{"Garbled", "12x7", 97, "reads \"12x7\""},
                                           DamagedCase{"EmptyLine", "", 97, "is empty"},
                                           DamagedCase{"CutShort", "100", 40, "is missing"},
                                           DamagedCase{"EmptyFile", "100", 0, "is missing"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct RangeCase {
  const char* name;
  int32_t station;
  int32_t serial;
  const char* says;  // "": reserved
};

class SerialRangeTest : public SerialNumbersTest, public ::testing::WithParamInterface<RangeCase> {};

// Two digits of station and six of number make the eight characters: beyond them a serial text
// would repeat another station's (station 100 with 501 gives 10000050, station 10's 50).
TEST_P(SerialRangeTest, EightCharactersOrNothing) {
  const RangeCase& c = GetParam();
  startWith("100");
  BLPGNR = c.station;
  setSerialNumberByHand(c.serial);
  const std::string before = dir.read(DEFAULTFILENAME);
  const std::string result = reserveSerialNumber();
  if (*c.says == '\0') {
    EXPECT_EQ(result, "");
    EXPECT_EQ(reservedSerialNumber(), c.serial);
  } else {
    EXPECT_THAT(result, HasSubstr(c.says));
    EXPECT_EQ(reservedSerialNumber(), std::nullopt);
    EXPECT_EQ(dir.read(DEFAULTFILENAME), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialRangeTest,
    ::testing::Values(RangeCase{"Largest", 99, 999999, ""}, RangeCase{"Smallest", 1, 0, ""},
                      RangeCase{"StationOfThreeDigits", 100, 501, "Programmer number 100 is outside 1 .. 99"},
                      RangeCase{"StationZero", 0, 5, "Programmer number 0 is outside 1 .. 99"},
                      RangeCase{"SevenDigits", 1, 1000000, "Serial number 1000000 is outside 0 .. 999999"},
                      RangeCase{"Negative", 1, -1, "Serial number -1 is outside 0 .. 999999"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SerialNumbersTest, AfterTheLastNumberTheNextIsRefused) {
  startWith("999999");
  EXPECT_EQ(reserveSerialNumber(), "");
  EXPECT_EQ(reservedSerialNumber(), 999999);
  serialNumberUsed();
  EXPECT_THAT(reserveSerialNumber(), HasSubstr("Serial number 1000000 is outside 0 .. 999999"));
}

// A lock that another process keeps is waited for, a bounded time, and then the reservation is
// refused: no number is taken without it.
TEST_F(SerialNumbersTest, ALockThatIsNeverReleasedRefusesTheReservation) {
  startWith("100");
  const int holder = ::open(dir.file(DEFAULTFILENAME).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_THAT(reserveSerialNumber(), HasSubstr("cannot be locked"));
  ::close(holder);
  EXPECT_EQ(reserveSerialNumber(), "");
  EXPECT_EQ(reservedSerialNumber(), 100);
}

// Without a settings file (its folder was empty, or it was removed) the file is made first, so
// that the counter is kept.
TEST_F(SerialNumbersTest, AMissingSettingsFileIsMadeWithTheCounter) {
  setDefaultData();
  BLSERNR = 40;
  EXPECT_EQ(reserveSerialNumber(), "");
  EXPECT_EQ(reservedSerialNumber(), 40);
  EXPECT_EQ(serialCounterInFile(), 41);
}

}  // namespace
}  // namespace vardo::test
