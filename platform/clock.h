// The one clock for "now". Receipt and loan numbers, document stamps and default dates all
// read it, so tests can fix it at any moment (for example a second before New Year).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace tandaro::clock {

// Local calendar time of "now": the real clock, or the fixed moment a test has set.
std::tm Now();

// "Now" to the millisecond: the local calendar time and the milliseconds past its second (0
// while a test has fixed the clock).
struct PreciseTime {
  std::tm tm;
  int millisecond;
};
PreciseTime NowPrecise();

// Formats "now" with strftime-style patterns, e.g. "%Y-%m-%d %H:%M:%S".
std::string NowText(const char* pattern);

// Formats a Unix time (seconds) as local time with strftime-style patterns.
std::string LocalTimeText(int64_t unixSeconds, const char* pattern);

// Fixes "now" at the given local date and time until ResetNow() is called.
void SetNow(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
void ResetNow();

}  // namespace tandaro::clock
