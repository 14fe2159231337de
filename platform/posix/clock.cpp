/*
 * Gives the local time from the system clock, or one fixed moment for the whole process. SetNow
 * stores that moment and raises a flag under a mutex; Now and NowPrecise check the flag under the
 * same mutex and read the system clock when it is down. LocalTimeText formats the time it is given
 * and ignores the fixed moment.
 */
#include "platform/clock.h"

#include <atomic>
#include <mutex>

namespace tandaro::clock {
namespace {

std::mutex g_mutex;
bool g_fixed = false;
std::tm g_fixedTm{};

}  // namespace

std::tm Now() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_fixed) return g_fixedTm;
  }
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

PreciseTime NowPrecise() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_fixed) return {g_fixedTm, 0};
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  PreciseTime precise{};
  localtime_r(&now.tv_sec, &precise.tm);
  precise.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return precise;
}

std::string NowText(const char* pattern) {
  std::tm tm = Now();
  char buf[128];
  // strftime returns 0 when the text does not fit the buffer, so the result is then empty.
  size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

std::string LocalTimeText(int64_t unixSeconds, const char* pattern) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[128];
  const size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

void SetNow(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 lets mktime work out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  std::tm normalised = tm;
  std::mktime(&normalised);  // fills the weekday and day of year
  // Taken only after the conversion, so readers see the moment and its flag change together.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fixedTm = normalised;
  g_fixed = true;
}

void ResetNow() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fixed = false;
}

}  // namespace tandaro::clock
