// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DateTimeText.h"

#include <langinfo.h>
#include <locale.h>

namespace vardo {
namespace {

// Builds date and time texts by running strftime patterns over a broken-down local time. Both
// inputs can be overridden: while one of these two optionals is set, it replaces the user's locale
// or the system clock for every later text. The public text functions fetch pattern and moment
// separately and join them in format().
std::optional<DateTimeFormats> fixedFormats;
std::optional<std::tm> fixedNow;

// The user's LC_TIME locale, made once; strftime_l then names months and AM/PM in its language.
locale_t userLocale() {
  // Made on the first call and kept for the whole run, so a later change of the environment has no
  // effect.
  static locale_t loc = [] {
    locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) l = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    return l;
  }();
  return loc;
}

locale_t cLocale() {
  static locale_t loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

std::tm localNow() {
  if (fixedNow) return *fixedNow;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string format(const std::string& pattern, const std::tm& tm) {
  if (pattern.empty()) return {};
  // Fixed patterns get the C locale's names, so a %B does not vary with the user's language.
  locale_t loc = fixedFormats ? cLocale() : userLocale();
  char buf[256];
  std::size_t n = loc != static_cast<locale_t>(nullptr) ? strftime_l(buf, sizeof buf, pattern.c_str(), &tm, loc)
                                                        : std::strftime(buf, sizeof buf, pattern.c_str(), &tm);
  // When the text does not fit in buf, strftime returns 0 and the result is empty.
  return std::string(buf, n);
}

DateTimeFormats currentFormats() {
  if (fixedFormats) return *fixedFormats;
  locale_t loc = userLocale();
  if (loc == static_cast<locale_t>(nullptr)) return {"%m/%d/%y", "%H:%M:%S"};
  return {nl_langinfo_l(D_FMT, loc), nl_langinfo_l(T_FMT, loc)};
}

}  // namespace

DateTimeFormats germanDateTimeFormats() { return {"%d.%m.%Y", "%H:%M:%S"}; }

std::optional<DateTimeFormats> localeDateTimeFormats(const std::string& localeName) {
  locale_t loc = newlocale(LC_TIME_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return std::nullopt;
  // The strings are copied into f before freelocale(), because nl_langinfo_l's pointers may not
  // outlive the locale.
  DateTimeFormats f{nl_langinfo_l(D_FMT, loc), nl_langinfo_l(T_FMT, loc)};
  freelocale(loc);
  return f;
}

void setDateTimeFormats(const std::optional<DateTimeFormats>& formats) { fixedFormats = formats; }
void setDateTimeNow(const std::optional<std::tm>& localMoment) { fixedNow = localMoment; }

std::string shortDateText() { return format(currentFormats().shortDate, localNow()); }
std::string longTimeText() { return format(currentFormats().longTime, localNow()); }

std::string dateTimeText() {
  // With two readings around midnight, the old date could be joined to 00:00:00 of the next day.
  const std::tm tm = localNow();
  const DateTimeFormats f = currentFormats();
  return format(f.shortDate, tm) + "/" + format(f.longTime, tm);
}

}  // namespace vardo
