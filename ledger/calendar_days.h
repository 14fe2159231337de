// Arithmetic on calendar days written yyyy-mm-dd, as the ledger stores them: the day before,
// months later, and the days between two days. The days given are real dates (the ledger checks
// typed dates before it keeps them).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tandaro::ledger {

std::chrono::year_month_day ParseDay(const std::string& day);
std::string DayText(const std::chrono::year_month_day& day);

std::string DayBefore(const std::string& day);
// The same day `months` months later; a day past that month's end falls on its last day.
std::string MonthsAfter(const std::string& day, int months);
// How many days `to` lies after `from` (negative when before).
int64_t DaysBetween(const std::string& from, const std::string& to);

}  // namespace tandaro::ledger
