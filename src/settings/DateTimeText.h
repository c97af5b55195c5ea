// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The date and time texts of the history journal and of the serial-number patching: the short
// date and the long time format of the user's locale (LC_TIME), e.g. "05.03.2024" and "09:05:07"
// for a German locale. Tests fix the formats and the moment.
#include <ctime>
#include <optional>
#include <string>

namespace vardo {

// strftime patterns of the two formats.
struct DateTimeFormats {
  std::string shortDate;  // German: "%d.%m.%Y"
  std::string longTime;   // German: "%H:%M:%S"
};

// The formats of a German locale (day.month.four-digit-year, hours:minutes:seconds).
DateTimeFormats germanDateTimeFormats();
// The formats of the named locale ("" = the user's locale from the environment), or nullopt when
// the system does not know that locale.
std::optional<DateTimeFormats> localeDateTimeFormats(const std::string& localeName);

// Fixes the formats (nullopt: the user's locale again).
void setDateTimeFormats(const std::optional<DateTimeFormats>& formats);
// Fixes the local date and time that "now" means (nullopt: the system's wall clock again).
void setDateTimeNow(const std::optional<std::tm>& localMoment);

// The current date in the short date format.
std::string shortDateText();
// The current time in the long time format.
std::string longTimeText();
// shortDateText() + "/" + longTimeText(), taken from one reading of the clock.
std::string dateTimeText();

}  // namespace vardo
