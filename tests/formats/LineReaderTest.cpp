// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/LineReader.h"

#include "formats/RWFiles.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vardo::RWFiles {
namespace {

using Result = LineReader::Result;

// Tests the line reader, the fast hexadecimal field functions and the line writer. readAll
// collects the lines of a file in one of two modes: Whole keeps the characters of a line and
// accepts LF, CR LF or a lone CR as its end, while Visible drops blanks, tabs and CR and ends
// lines at LF. A table and a large generated file compare the result with the expected lines.
// Further tests cover rewinding after the line-end scan, read and write failures, and agreement
// between the fast and the general field conversion.
enum class Mode { Whole, Visible };

std::vector<std::string> readAll(const std::string& path, Mode mode) {
  LineReader reader(openForReading(path));
  std::vector<std::string> lines;
  std::string line;
  for (;;) {
    Result r = mode == Mode::Whole ? reader.readLine(line) : reader.readVisibleLine(line);
    if (r != Result::Line) {
      // Any result other than Line stops the loop, and an Error also fails the test instead of
      // passing as a short file.
      EXPECT_EQ(r, Result::End);
      return lines;
    }
    lines.push_back(line);
  }
}

struct LineCase {
  const char* name;
  std::string content;
  Mode mode;
  std::vector<std::string> lines;
};

class LineReaderCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineReaderCases, SplitsLines) {
  test::TempDir dir;
  dir.write("f.txt", GetParam().content);
  EXPECT_EQ(readAll(dir.file("f.txt"), GetParam().mode), GetParam().lines);
}

const std::string k300(300, 'x');
// 1024 is the longest line that is read whole; k2000 lies well past it.
const std::string k1024(1024, 'x');
const std::string k2000(2000, 'x');

// A cut line comes back with 1025 characters, so a caller can tell it from one of exactly 1024. In
// Visible mode the limit counts kept characters: 300 blanks before 1024 letters do not make the
// line too long. The NUL case passes explicit lengths, because a plain literal would end at its
// first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineReaderCases,
    ::testing::Values(
        LineCase{"EmptyFile", "", Mode::Whole, {}},
        LineCase{"LfEnds", "ab\ncd\n", Mode::Whole, {"ab", "cd"}},
        LineCase{"CrLfEnds", "ab\r\ncd\r\n", Mode::Whole, {"ab", "cd"}},
        LineCase{"LoneCrEndsLine", "ab\rcd\r\n\r\n", Mode::Whole, {"ab", "cd", ""}},
        LineCase{"LastLineWithoutEnd", "ab\ncd", Mode::Whole, {"ab", "cd"}},
        LineCase{"EmptyLinesKept", "\n\nx\n", Mode::Whole, {"", "", "x"}},
        LineCase{"BlanksAndControlsKept", " a\tb\x01 \n", Mode::Whole, {" a\tb\x01 "}},
        LineCase{"NulBytesKept", std::string("a\0b\n", 4), Mode::Whole, {std::string("a\0b", 3)}},
        LineCase{"Line1024ReadWhole", k1024 + "\nnext\n", Mode::Whole, {k1024, "next"}},
        // One character more than 1024 shows that the line was too long; the rest is skipped.
        LineCase{"LongLineCutAndRestSkipped", k2000 + "\nnext\n", Mode::Whole, {k1024 + "x", "next"}},
        LineCase{"LongLineWithCrLf", k2000 + "\r\nnext", Mode::Whole, {k1024 + "x", "next"}},
        LineCase{"VisibleDropsBlanksTabsCr", " :1 0\t0\r\n\r\nx y\n", Mode::Visible, {":100", "", "xy"}},
        LineCase{"VisibleKeepsHighCodes", "\xC3\xA4 \x7F\n", Mode::Visible, {"\xC3\xA4\x7F"}},
        LineCase{"VisibleLoneCrIsNoLineEnd", "ab\rcd\n", Mode::Visible, {"abcd"}},
        LineCase{"VisibleCountsKeptCharacters", std::string(300, ' ') + k1024 + "\nz", Mode::Visible,
                 {k1024, "z"}},
        LineCase{"VisibleLongLineCut", std::string(300, ' ') + k2000 + "\nz", Mode::Visible, {k1024 + "x", "z"}}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

TEST(LineReaderTest, LinesAcrossBufferBoundariesComeOutWhole) {
  // Lines of changing length so that line ends, and the CR of a CR LF pair, fall on every
  // position of the 64 KiB buffer.
  std::string content;
  std::vector<std::string> expected;
  // 9000 lines of 0 to 36 characters make about 174,000 bytes, enough to cross the buffer boundary
  // twice.
  for (int i = 0; i < 9000; ++i) {
    std::string line(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
    expected.push_back(line);
    content += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  }
  test::TempDir dir;
  dir.write("f.txt", content);
  EXPECT_EQ(readAll(dir.file("f.txt"), Mode::Whole), expected);
}

TEST(LineReaderTest, CrBeforeFirstLineFeedRewinds) {
  struct Case {
    std::string content;
    bool cr;
    std::string firstLine;
  };
  const std::string longLine(200000, 'q');  // longer than the buffer: the scan must seek back
  // The answer depends on what precedes the first LF: "ab\ncd\r\n" gives false although a CR comes
  // later, and "ab\rcd" gives true without any LF.
  for (const Case& c : {Case{"ab\r\ncd\n", true, "ab"}, Case{"ab\ncd\r\n", false, "ab"},
                        Case{"ab\rcd", true, "ab"}, Case{"", false, ""},
                        Case{longLine + "\r\nx", true, std::string(1025, 'q')},
                        Case{longLine + "\nx", false, std::string(1025, 'q')}}) {
    test::TempDir dir;
    dir.write("f.txt", c.content);
    LineReader reader(openForReading(dir.file("f.txt")));
    // Starts with the opposite of the expected value, so the check fails if the call leaves cr
    // unset.
    bool cr = !c.cr;
    EXPECT_EQ(reader.crBeforeFirstLineFeed(cr), Result::Line);
    EXPECT_EQ(cr, c.cr) << c.content.substr(0, 10);
    std::string line;
    // Reading must begin at the first line again, however far the scan went.
    Result r = reader.readLine(line);
    EXPECT_EQ(r, c.content.empty() ? Result::End : Result::Line);
    EXPECT_EQ(line, c.firstLine);
  }
}

TEST(LineReaderTest, PlatformReadFailureIsReported) {
  // Offset 0 of a process's memory file is never mapped: every read there fails with EIO.
  std::FILE* f = openForReading("/proc/self/mem");
  ASSERT_NE(f, nullptr);
  LineReader reader(f);
  std::string line;
  EXPECT_EQ(reader.readLine(line), Result::Error);
  // The error is reported again on later calls and not turned into an end of file.
  EXPECT_EQ(reader.readVisibleLine(line), Result::Error);
  bool cr = false;
  EXPECT_EQ(reader.crBeforeFirstLineFeed(cr), Result::Error);
}

TEST(RecordFieldTest, FastFieldsAgreeWithTheGeneralConversion) {
  std::mt19937 rng(1);
  // Includes letters outside the hexadecimal range, signs, a blank, NUL and 0xFF, so that refused
  // fields are compared as well.
  const char pool[] = "0123456789abcdefABCDEFgG :-\x00\xff";
  for (int round = 0; round < 20000; ++round) {
    std::string line(rng() % 12, ' ');
    for (char& c : line) c = pool[rng() % (sizeof pool - 1)];
    // Positions run from 0 to 13 and lines from 0 to 11 characters, so fields before the line, cut
    // short by its end and wholly behind it occur.
    std::size_t pos = rng() % 14;
    std::size_t width = 1 + rng() % 8;
    ASSERT_EQ(hexFieldFast(line, pos, width), hexField(line, pos, width)) << line << " " << pos << " " << width;
    ASSERT_EQ(hexByteField(line, pos), hexField(line, pos, 2)) << line << " " << pos;
  }
  std::string digits;
  for (uint32_t b = 0; b < 256; ++b) appendHexByte(digits, b);
  std::string expected;
  for (uint32_t b = 0; b < 256; ++b) appendHex(expected, b, 2);
  // Compares 512 characters, which covers each byte value and the case of its digits.
  EXPECT_EQ(digits, expected);
}

TEST(LineWriterTest, EndsLinesWithCrLf) {
  test::TempDir dir;
  LineWriter out(createForWriting(dir.file("o.txt")));
  std::string line = "ab";
  EXPECT_TRUE(out.writeLine(line));
  EXPECT_TRUE(out.writeLine(""));
  // Finishes the output before the file is read back, since buffered text may not have reached it
  // yet.
  EXPECT_TRUE(out.finish());
  EXPECT_EQ(dir.read("o.txt"), "ab\r\n\r\n");
}

TEST(LineWriterTest, FullDiskIsReported) {
  LineWriter out(createForWriting("/dev/full"));
  std::string line(100000, 'x');  // more than the stdio buffer: the write itself fails
  EXPECT_FALSE(out.writeLine(line));
  // An earlier failed write must still make finish report failure.
  EXPECT_FALSE(out.finish());
}

}  // namespace
}  // namespace vardo::RWFiles
