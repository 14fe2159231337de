/*
 * Reads yyyy-mm-dd text into chrono dates for the arithmetic, and writes resulting dates back in
 * the same form.
 */
#include "ledger/calendar_days.h"

#include <algorithm>
#include <cstdio>

namespace tandaro::ledger {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

year_month_day ParseDay(const std::string& text) {
  int y = 0;
  unsigned m = 0, d = 0;
  // A field that cannot be read stays 0, so the date returned is then not ok().
  std::sscanf(text.c_str(), "%d-%u-%u", &y, &m, &d);
  return year_month_day{year{y}, month{m}, day{d}};
}

std::string DayText(const year_month_day& ymd) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

std::string DayBefore(const std::string& text) {
  // Subtracting in sys_days borrows across months and years: 2024-03-01 gives 2024-02-29.
  return DayText(year_month_day{sys_days{ParseDay(text)} - days{1}});
}

std::string MonthsAfter(const std::string& text, int months) {
  const year_month_day start = ParseDay(text);
  // The day is left out here and capped below: 2024-01-31 plus one month is 2024-02, whose last
  // day makes it 2024-02-29.
  const auto ym = start.year() / start.month() + std::chrono::months{months};
  const day last = (ym / std::chrono::last).day();
  return DayText(year_month_day{ym.year(), ym.month(), std::min(start.day(), last)});
}

int64_t DaysBetween(const std::string& from, const std::string& to) {
  // Leap days count: 2024-02-28 to 2024-03-01 is 2.
  return (sys_days{ParseDay(to)} - sys_days{ParseDay(from)}).count();
}

}  // namespace tandaro::ledger
