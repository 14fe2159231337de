// Small pieces shared by the document builders: "%s" templates filled in order, numbers written
// with "." whatever the locale, the money pattern, the brand colour, character-wise (UTF-8)
// measuring and cutting, and the date stamps documents print.
#pragma once

#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ledger/records.h"

namespace tandaro::documents {

// Appends tmpl to out with each "%s" replaced by the next argument and "%%" by "%". Throws
// std::logic_error when the number of placeholders and arguments differ.
void Fill(std::string& out, std::string_view tmpl, std::initializer_list<std::string_view> args);
std::string Fill(std::string_view tmpl, std::initializer_list<std::string_view> args);

// value with exactly `decimals` decimals and "." as the decimal point ("%.2f" in the C locale).
std::string Fixed(double value, int decimals);

// A bare amount in the money pattern "#,##0.00".
std::string Money(double value);

// Text made safe to place in the documents' HTML (TReceiptFormatter::HtmlEscape).
std::string Esc(const std::string& text);

// The trimmed brand colour of the settings, or "#7c3aed" when that is empty (not escaped).
std::string BrandColor(const TChamaSettings& settings);

// Character counting and cutting on UTF-8 text, never splitting a multi-byte character.
size_t CharCount(std::string_view text);
std::string_view FirstChars(std::string_view text, size_t count);
std::string_view DropChars(std::string_view text, size_t count);

// Stamps of a calendar moment: "yyyy-mm-dd", "yyyymmdd", "yyyy", "dd mmm yyyy hh:nn".
std::string DateText(const std::tm& t);
std::string CompactDateText(const std::tm& t);
std::string YearText(const std::tm& t);
std::string DateTimeText(const std::tm& t);

}  // namespace tandaro::documents
