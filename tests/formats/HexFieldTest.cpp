// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/HexField.h"

#include <gtest/gtest.h>

#include <optional>

namespace vardo::RWFiles {
namespace {

// Tests the conversion between hexadecimal text and numbers. A table runs hexField on a line, a
// position counted from 1 and a width, and expects either a value or nullopt. The other tests
// cover the 32-bit limit of parseHex and the six-digit output of DECHEX.
struct FieldCase {
  const char* line;
  std::size_t pos;
  std::size_t width;
  std::optional<uint32_t> expected;
};

class HexFieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(HexFieldTable, ConvertsTheFixedPositionField) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(hexField(c.line, c.pos, c.width), c.expected) << '"' << c.line << "\" at " << c.pos;
}

// Position 4 with width 4 in ":10010000" takes "0100". Signs, blanks and prefixes are refused,
// because a field must consist of hexadecimal digits throughout.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexFieldTable,
    ::testing::Values(FieldCase{":10010000", 2, 2, 0x10}, FieldCase{":10010000", 4, 4, 0x0100},
                      FieldCase{"xxabcdef", 3, 6, 0xABCDEF}, FieldCase{"xxAbCdEf", 3, 6, 0xABCDEF},
                      FieldCase{"12", 2, 2, 0x2},          // cut short by the line end
                      FieldCase{"12", 3, 2, std::nullopt},  // starts behind the line end: empty
                      FieldCase{"", 1, 1, std::nullopt}, FieldCase{"12", 0, 2, std::nullopt},
                      FieldCase{"1G", 1, 2, std::nullopt}, FieldCase{" 1", 1, 2, std::nullopt},
                      FieldCase{"1 ", 1, 2, std::nullopt}, FieldCase{"+1", 1, 2, std::nullopt},
                      FieldCase{"$1", 1, 2, std::nullopt}, FieldCase{"0x", 1, 2, std::nullopt},
                      FieldCase{"FFFFFFFF", 1, 8, 0xFFFFFFFFu}));

TEST(ParseHex, LimitsAtThirtyTwoBits) {
  // The limit applies to the value and not to the digit count: nine digits pass here, while
  // 0x100000000 needs a 33rd bit.
  EXPECT_EQ(parseHex("000000001"), 1u);
  EXPECT_EQ(parseHex("100000000"), std::nullopt);
  EXPECT_EQ(parseHex(std::string(300, 'F')), std::nullopt);
  EXPECT_EQ(parseHex("1\t"), std::nullopt);
}

TEST(Dechex, SixUpperCaseDigitsOfTheLow24Bits) {
  EXPECT_EQ(DECHEX(-1), "FFFFFF");
  EXPECT_EQ(DECHEX(255), "0000FF");
  // 16777216 is 2^24, so its low 24 bits are zero.
  EXPECT_EQ(DECHEX(16777216), "000000");
  EXPECT_EQ(DECHEX(0xABCDEF), "ABCDEF");
  EXPECT_EQ(DECHEX(-2147483647 - 1), "000000");
  std::string hex = "junk";
  // This overload replaces the previous content of the string.
  DECHEX(0x1234, hex);
  EXPECT_EQ(hex, "001234");
  EXPECT_EQ(hex.substr(4, 2), "34");  // a byte
  EXPECT_EQ(hex.substr(2, 4), "1234");  // a 16-bit address
}

}  // namespace
}  // namespace vardo::RWFiles
