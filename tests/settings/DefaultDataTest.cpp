// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/DefaultData.h"
#include "settings/SerialNumbers.h"
#include "settings/SettingsFixture.h"

namespace vardo::test {
namespace {

using namespace vardo::CoTypVar;

// Tests loading and saving of the settings file, whose 97 lines are told apart only by position,
// in real temporary folders. LOADDEFAULTDATA fills the globals of CoTypVar and CoVarStd,
// SAVEDEFAULTDATA writes them out, and defaultDataLines() gives their present values as lines to
// compare. A test that loads twice resets the globals in between, so that old values cannot pass
// for loaded ones. The later tests take away folders, permissions or space and check that the old
// file survives and the user gets a single message.
class DefaultDataTest : public SettingsTest {
 protected:
  // The 97 lines of a file written from the defaults in folder `f`.
  static std::string defaultFile(const std::string& f) {
    std::string s = "1\r\n\r\n2\r\n5\r\n0\r\n0\r\n115200\r\n1\r\n";
    for (int i = 0; i < 8; ++i) s += "\r\n0\r\n0\r\n0\r\n";
    s += f + "\r\n239\r\n217\r\n255\r\n";
    for (int i = 0; i < 12; ++i) s += "\r\n0\r\n0\r\n0\r\n";
    s += "2\r\n1000\r\n100\r\n1\r\n00000000\r\n";
    return s;
  }

  // A file of the given lines, each ended by CR LF.
  void writeLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    dir.write(DEFAULTFILENAME, s);
  }

  // Line numbers start at 1, as in the file, hence the i - 1 in the vectors.
  void expectDefaultsFrom(int lineNumber) {
    const std::vector<std::string> expected = crlfLines(defaultFile(folder()));
    const std::vector<std::string> actual = defaultDataLines();
    for (int i = lineNumber; i <= DEFAULTFILELINES; ++i)
      EXPECT_EQ(actual[i - 1], expected[i - 1]) << "line " << i;
  }
};

TEST_F(DefaultDataTest, FreshStartCreatesTheFileOfDefaults) {
  LOADDEFAULTDATA();
  EXPECT_EQ(dir.read(DEFAULTFILENAME), defaultFile(folder()));
  EXPECT_EQ(crlfLines(dir.read(DEFAULTFILENAME)).size(), 97u);
  EXPECT_EQ(AKTFILEPATH, folder());
  EXPECT_EQ(PROZTYP, 5);
  EXPECT_EQ(BAUD, 115200);
  EXPECT_EQ(CoVarStd::LANGUAGE, 1);
  EXPECT_EQ(BLBSTVAR, "00000000");
  EXPECT_TRUE(scriptedUi.messages.empty());
  // No temporary file may remain after a successful save.
  EXPECT_FALSE(std::filesystem::exists(dir.file("DefaultW.dat.tmp")));
}

TEST_F(DefaultDataTest, SaveAndLoadReproduceEveryValue) {
  LOADDEFAULTDATA();
  AKTPORT = 7;
  AKTFILENAME = "/home/anna/Bilder/böse.hex";
  FILEFORMAT = 8;
  PROZTYP = 250;
  DUMMY1 = -3;
  BAUD = 9600;
  CoVarStd::LANGUAGE = 2;
  for (int i = 1; i <= QUICKLISTSIZE; ++i) {
    // Entries are used from index 1, and every third name stays empty to show that empty lines
    // keep their place.
    FILENAMEARY[i] = i % 3 == 0 ? std::string() : "/img/f" + std::to_string(i) + ".hex";
    FILEFORMATARY[i] = i % 9;
    PROZTYPARY[i] = 20 + i;
    // 65793 is 0x10101, which puts i into three bytes: entry 20 becomes 0x141414.
    FUSEARY[i] = i * 65793;
  }
  AKTFILEPATH = "/img/";
  FUSELOW = 1;
  FUSEHIGH = 2;
  FUSEEXT = -1;
  // 2147483648 does not fit an int, so the smallest value is written as a subtraction.
  NUXCRMPRTNR = -2147483647 - 1;
  AKTVLSERNR = 2147483647;
  setSerialNumberByHand(123456);
  BLPGNR = 42;
  BLBSTVAR = "AB12";
  const std::vector<std::string> before = defaultDataLines();
  SAVEDEFAULTDATA();
  const std::string written = dir.read(DEFAULTFILENAME);

  // Without the reset, the comparison would pass even if loading did nothing.
  CoTypVar::resetState();
  CoVarStd::resetState();
  LOADDEFAULTDATA();
  EXPECT_EQ(defaultDataLines(), before);
  EXPECT_EQ(FILENAMEARY[3], "");
  EXPECT_EQ(FUSEARY[20], 20 * 65793);
  EXPECT_EQ(NUXCRMPRTNR, -2147483647 - 1);
  SAVEDEFAULTDATA();
  // Saving the loaded values must give the same file byte for byte.
  EXPECT_EQ(dir.read(DEFAULTFILENAME), written);
}

TEST_F(DefaultDataTest, EightLinesSetTheHeadAndLeaveTheRestAtDefaults) {
  writeLines({"3", "/x/a.hex", "6", "24", "9", "9", "57600", "2"});
  LOADDEFAULTDATA();
  EXPECT_EQ(AKTPORT, 3);
  EXPECT_EQ(AKTFILENAME, "/x/a.hex");
  EXPECT_EQ(FILEFORMAT, 6);
  EXPECT_EQ(PROZTYP, 24);
  EXPECT_EQ(DUMMY1, 9);
  EXPECT_EQ(BAUD, 57600);
  EXPECT_EQ(CoVarStd::LANGUAGE, 2);
  expectDefaultsFrom(9);
  // A short file is read, not rewritten.
  EXPECT_EQ(crlfLines(dir.read(DEFAULTFILENAME)).size(), 8u);
}

TEST_F(DefaultDataTest, ThreeLinesAndAnEmptyFile) {
  writeLines({"4", "", "0"});
  LOADDEFAULTDATA();
  EXPECT_EQ(AKTPORT, 4);
  EXPECT_EQ(FILEFORMAT, 0);
  expectDefaultsFrom(4);

  CoTypVar::resetState();
  // An empty file counts as present: the defaults apply, but unlike a missing file it is not
  // filled with them.
  dir.write(DEFAULTFILENAME, "");
  LOADDEFAULTDATA();
  expectDefaultsFrom(1);
  EXPECT_EQ(dir.read(DEFAULTFILENAME), "");
}

TEST_F(DefaultDataTest, LinesAfterTheNinetySeventhAreIgnored) {
  std::vector<std::string> lines = crlfLines(defaultFile("/p/"));
  lines[96] = "ABCDEFGH";
  // Brings the file to 1000 lines.
  for (int i = 0; i < 903; ++i) lines.push_back("999");
  writeLines(lines);
  LOADDEFAULTDATA();
  EXPECT_EQ(BLBSTVAR, "ABCDEFGH");
  EXPECT_EQ(AKTFILEPATH, "/p/");
  EXPECT_EQ(defaultDataLines().size(), 97u);
}

TEST_F(DefaultDataTest, LineEndsWithoutCarriageReturnAreRead) {
  dir.write(DEFAULTFILENAME, "5\n/a b/c.hex\n3\r\n21");
  LOADDEFAULTDATA();
  EXPECT_EQ(AKTPORT, 5);
  EXPECT_EQ(AKTFILENAME, "/a b/c.hex");
  EXPECT_EQ(FILEFORMAT, 3);
  EXPECT_EQ(PROZTYP, 21);
  expectDefaultsFrom(5);
}

struct NumberCase {
  std::string line;
  int32_t expected;  // PROZTYP after loading; 5 is the default
};

class NumberLineTest : public DefaultDataTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberLineTest, ReadsDecimalsAndKeepsTheDefaultOtherwise) {
  writeLines({"1", "", "2", GetParam().line, "0", "0", "115200", "1"});
  LOADDEFAULTDATA();
  EXPECT_EQ(PROZTYP, GetParam().expected);
  EXPECT_EQ(BAUD, 115200);  // the lines after a bad one are still read in their places
  EXPECT_TRUE(scriptedUi.messages.empty());
}

// Surrounding blanks, a sign and leading zeros are accepted. 2147483648 is one above the 32-bit
// range and gives the default 5 instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    DefaultData, NumberLineTest,
    ::testing::Values(NumberCase{"34", 34}, NumberCase{"-7", -7}, NumberCase{"+12", 12},
                      NumberCase{"  40 ", 40}, NumberCase{"0034", 34},
                      NumberCase{"2147483647", 2147483647}, NumberCase{"-2147483648", -2147483647 - 1},
                      NumberCase{"2147483648", 5}, NumberCase{"", 5}, NumberCase{"abc", 5},
                      NumberCase{"12abc", 5}, NumberCase{"1 2", 5}, NumberCase{"$FF", 5},
                      NumberCase{"-", 5}, NumberCase{std::string("\0\x01\xff", 3), 5},
                      NumberCase{std::string(3'000'000, '1'), 5}));

TEST_F(DefaultDataTest, TextsAreCutToTheirSizeAtACharacterBoundary) {
  std::vector<std::string> lines = crlfLines(defaultFile("/p/"));
  lines[1] = std::string(254, 'a') + "ü" + "rest";  // 'ü' would straddle byte 255
  lines[8] = std::string(2'000'000, 'q');              // FILENAMEARY[1], a line of megabytes
  lines[96] = "1234567890";
  writeLines(lines);
  LOADDEFAULTDATA();
  EXPECT_EQ(AKTFILENAME, std::string(254, 'a'));
  EXPECT_EQ(FILENAMEARY[1], std::string(255, 'q'));
  EXPECT_EQ(FILEFORMATARY[1], 0);  // the next line is still the next value
  // This text holds 8 bytes, so the last two of the ten digits are dropped.
  EXPECT_EQ(BLBSTVAR, "12345678");
}

TEST_F(DefaultDataTest, BinaryJunkNeverStopsTheStart) {
  std::string junk;
  // 37 is odd, so the sequence runs through all 256 byte values, line ends and zero included,
  // before it repeats.
  for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>((i * 37 + 11) % 256));
  dir.write(DEFAULTFILENAME, junk);
  LOADDEFAULTDATA();
  EXPECT_EQ(defaultDataLines().size(), 97u);
  EXPECT_LE(AKTFILENAME.size(), 255u);
  EXPECT_LE(BLBSTVAR.size(), 8u);
  // Saving gives a well-formed file of 97 lines again.
  SAVEDEFAULTDATA();
  EXPECT_EQ(crlfLines(dir.read(DEFAULTFILENAME)).size(), 97u);
}

TEST_F(DefaultDataTest, ATextWithALineEndNeverShiftsTheLayout) {
  LOADDEFAULTDATA();
  // A text is saved only up to its first line end; written whole, it would push the lines after it
  // out of their places.
  AKTFILENAME = "/odd\nname\r.hex";
  FILENAMEARY[2] = "x\r\ny";
  SAVEDEFAULTDATA();
  const auto lines = crlfLines(dir.read(DEFAULTFILENAME));
  ASSERT_EQ(lines.size(), 97u);
  EXPECT_EQ(lines[1], "/odd");
  EXPECT_EQ(lines[12], "x");
  EXPECT_EQ(lines[96], "00000000");
}

TEST_F(DefaultDataTest, AMissingFolderKeepsTheDefaultsAndTellsTheUserOnce) {
  const std::string missing = dir.path() + "/gone/";
  setProgramFolder(missing);
  LOADDEFAULTDATA();
  EXPECT_EQ(AKTPORT, 1);
  EXPECT_EQ(AKTFILEPATH, missing);
  ASSERT_EQ(scriptedUi.messages.size(), 1u);
  EXPECT_NE(scriptedUi.messages[0].text.find(missing), std::string::npos);
  // The failed load has already told the user, so these three writers must neither add a message
  // nor create the folder.
  SAVEDEFAULTDATA();
  APPENDLOGFILE("x", 1);
  SETPROZFILEASS();
  EXPECT_EQ(scriptedUi.messages.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(DefaultDataTest, AFolderInThePlaceOfTheFileIsLeftAlone) {
  std::filesystem::create_directory(dir.file(DEFAULTFILENAME));
  LOADDEFAULTDATA();
  EXPECT_EQ(PROZTYP, 5);
  // Load and save together give one message, and the folder is not replaced by a file.
  SAVEDEFAULTDATA();
  EXPECT_TRUE(std::filesystem::is_directory(dir.file(DEFAULTFILENAME)));
  EXPECT_EQ(scriptedUi.messages.size(), 1u);
}

// Root may read and write any file: these run as an unprivileged user.
TEST_F(DefaultDataTest, AReadOnlyFileIsReadAndNotReplaced) {
  writeLines({"9"});
  std::filesystem::permissions(dir.file(DEFAULTFILENAME), std::filesystem::perms::owner_read);
  EXPECT_EQ(runUnprivileged(dir.path(), [&] {
              LOADDEFAULTDATA();
              EXPECT_EQ(AKTPORT, 9);
              EXPECT_EQ(scriptedUi.messages.size(), 1u);
              // Saving leaves the file alone and stays silent, as the message came with the load.
              SAVEDEFAULTDATA();
              EXPECT_EQ(dir.read(DEFAULTFILENAME), "9\r\n");
              EXPECT_EQ(scriptedUi.messages.size(), 1u);
            }),
            0);
}

TEST_F(DefaultDataTest, AnUnreadableFileIsNotOverwrittenAtStart) {
  writeLines({"9"});
  // With write permission only, the file exists but cannot be read. It must not be treated as
  // missing, or the defaults would be written over it.
  std::filesystem::permissions(dir.file(DEFAULTFILENAME), std::filesystem::perms::owner_write);
  EXPECT_EQ(runUnprivileged(dir.path(), [&] {
              LOADDEFAULTDATA();
              EXPECT_EQ(AKTPORT, 1);
            }),
            0);
  // Read permission is restored so that the test can look at the contents.
  std::filesystem::permissions(dir.file(DEFAULTFILENAME), std::filesystem::perms::owner_read);
  EXPECT_EQ(dir.read(DEFAULTFILENAME), "9\r\n");
}

TEST_F(DefaultDataTest, ASaveThatCannotBeCompletedKeepsTheOldFileAndTellsTheUser) {
  writeLines({"9"});
  LOADDEFAULTDATA();
  EXPECT_EQ(runInChild([&] {
              // The save breaks off after 100 bytes, and the incomplete result must not take the
              // place of the old file.
              limitFileSize(100);  // the 97 lines need more
              SAVEDEFAULTDATA();
              ASSERT_EQ(scriptedUi.messages.size(), 1u);
              EXPECT_NE(scriptedUi.messages[0].text.find(dir.file(DEFAULTFILENAME) + " behaelt den bisherigen Inhalt"),
                        std::string::npos);
            }),
            0);
  EXPECT_EQ(dir.read(DEFAULTFILENAME), "9\r\n");
}

TEST_F(DefaultDataTest, AFolderThatTakesNoNewFilesIsNeverWrittenInPlace) {
  writeLines({"9"});
  EXPECT_EQ(runUnprivileged(dir.path(), [&] {
              // Without write permission on the folder no new file can be created beside the old
              // one, although the old one itself is writable. The save has to fail then; the
              // permission is given back at the end.
              ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
              LOADDEFAULTDATA();
              AKTPORT = 3;
              SAVEDEFAULTDATA();
              EXPECT_EQ(scriptedUi.messages.size(), 1u);
              ::chmod(dir.path().c_str(), 0755);
            }),
            0);
  EXPECT_EQ(dir.read(DEFAULTFILENAME), "9\r\n");
}

TEST_F(DefaultDataTest, ClearingTheQuickListSetsFormatTwoProcessorOne) {
  FILENAMEARY[4] = "/a.hex";
  FUSEARY[4] = 77;
  clearQuickList();
  for (int i = 1; i <= QUICKLISTSIZE; ++i) {
    EXPECT_EQ(FILENAMEARY[i], "");
    // Clearing sets 2 and 1 here, whereas a newly created file has 0 for both.
    EXPECT_EQ(FILEFORMATARY[i], 2);
    EXPECT_EQ(PROZTYPARY[i], 1);
    EXPECT_EQ(FUSEARY[i], 0);
  }
}

}  // namespace
}  // namespace vardo::test
