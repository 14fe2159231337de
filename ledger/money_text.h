// Money text helpers: the money pattern "#,##0.00", the "KES " money text, and the
// "Kenya Shillings ... Only" amount in words. Pure functions, locale-independent: the thousands
// separator is always "," and the decimal point always ".".
#pragma once

#include <cstdint>
#include <string>

namespace tandaro::money {

// "#,##0.00": at least one integer digit, thousands grouped in threes with ",", exactly two
// decimals after ".", a leading "-" for negative values. Rounding: the exact binary value of the
// double is rounded correctly to the cent, an exact half cent (0.125, 0.375, ...) going to the
// even cent (0.125 -> "0.12", 0.375 -> "0.38") -- the same tie rule as AmountToWords. A value
// that rounds to zero cents never shows a "-" ("0.00", also for -0.0 and -0.004).
// Non-finite values give "NaN", "INF" or "-INF".
std::string FormatMoneyPattern(double amount);

// Plain fixed-point text with the given number of decimals and "." whatever the locale, like
// printf's "%.1f" in the C locale (FormatFixed(3, 1) is "3.0").
std::string FormatFixed(double value, int decimals);

}  // namespace tandaro::money

// "KES 1,250.00"; "-KES 300.00" for negative amounts that do not round to zero cents.
std::string FormatKES(double amount);

// "Kenya Shillings One Thousand Five Only", "Kenya Shillings Zero and 75/100 Only". The sign is
// ignored; cents are rounded ties-to-even. Beyond millions: whole-shilling groups of
// " Billion" and " Trillion" are spelled with the same 0-999 speller; amounts of a thousand
// trillion or more spell the trillions count itself in words ("One Thousand Trillion"), also for
// amounts beyond a 64-bit integer (spelled exactly from the double's integer digits). NaN and
// infinities give "Kenya Shillings Zero Only"; negative zero is zero.
std::string AmountToWords(double amount);

// English words for 0..999 ("" for 0, "Two Hundred Twenty-One" for 221, no "and").
// Values outside 0..999 give "".
std::string SpellBelowThousand(int64_t n);
