// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <regex>

#include "settings/DateTimeText.h"

namespace vardo {
namespace {

class DateTimeTextTest : public ::testing::Test {
 protected:
  void TearDown() override {
    setDateTimeFormats(std::nullopt);
    setDateTimeNow(std::nullopt);
  }
  static std::tm moment(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return tm;
  }
};

TEST_F(DateTimeTextTest, GermanFormatsGiveDayMonthYearAndSeconds) {
  setDateTimeFormats(germanDateTimeFormats());
  setDateTimeNow(moment(2009, 12, 31, 23, 59, 8));
  EXPECT_EQ(shortDateText(), "31.12.2009");
  EXPECT_EQ(longTimeText(), "23:59:08");
  // 19 characters: the serial-number area relies on this length for the German locale.
  EXPECT_EQ(dateTimeText(), "31.12.2009/23:59:08");
}

TEST_F(DateTimeTextTest, FixedFormatsOfAnyShape) {
  setDateTimeFormats(DateTimeFormats{"%m/%d/%y", "%I:%M:%S %p"});
  setDateTimeNow(moment(2024, 3, 5, 14, 5, 7));
  EXPECT_EQ(dateTimeText(), "03/05/24/02:05:07 PM");
}

TEST_F(DateTimeTextTest, TheUsersLocaleGivesADateAndATime) {
  // The C locale is always there: its formats are "%m/%d/%y" and "%H:%M:%S".
  auto c = localeDateTimeFormats("C");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->shortDate, "%m/%d/%y");
  EXPECT_EQ(c->longTime, "%H:%M:%S");
  EXPECT_FALSE(localeDateTimeFormats("xx_NOWHERE.UTF-8").has_value());
  // Whatever the user's locale, the wall clock gives a non-empty "date/time".
  const std::string text = dateTimeText();
  EXPECT_NE(text.find('/'), std::string::npos);
  EXPECT_GE(text.size(), 3u);
}

}  // namespace
}  // namespace vardo
