#include "ledger/statement_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/text_util.h"
#include "ledger/input_rules.h"
#include "ledger/money_tolerance.h"
#include "ledger/mpesa_csv.h"

namespace tandaro::ledger {
namespace {

using tandaro::text::Trim;

// The columns a statement row is read from, each under the names the exports use for it.
enum Column { kReceipt, kTime, kDetails, kStatus, kPaidIn, kWithdrawn, kOtherParty, kAccount };

struct ColumnNames {
  const char* shown;  // the name the current export uses, for messages
  std::vector<const char*> names;
  bool required;
};

const std::array<ColumnNames, 8> kColumns = {{
    {"Receipt No.", {"receipt no", "receipt"}, true},
    {"Completion Time", {"completion time", "date"}, true},
    {"Details", {"details"}, false},
    {"Transaction Status", {"transaction status", "status"}, false},
    {"Paid In", {"paid in"}, true},
    {"Withdrawn", {"withdrawn"}, true},
    {"Other Party Info", {"other party info"}, true},
    {"A/C No.", {"a/c no", "transaction party details", "account"}, false},
}};

// A header cell as compared: trimmed, lower case, without a trailing "." or ":".
std::string HeaderKey(const std::string& cell) {
  std::string key = tandaro::text::LowerAscii(Trim(cell));
  while (!key.empty() && (key.back() == '.' || key.back() == ':')) key.pop_back();
  return key;
}

std::optional<Column> NamedColumn(const std::string& cell) {
  const std::string key = HeaderKey(cell);
  for (size_t c = 0; c < kColumns.size(); ++c)
    for (const char* name : kColumns[c].names)
      if (key == name) return static_cast<Column>(c);
  return std::nullopt;
}

using ColumnIndex = std::array<std::optional<size_t>, kColumns.size()>;

// The columns a row names, the first cell of each name winning.
ColumnIndex IndexHeader(const std::vector<std::string>& row) {
  ColumnIndex index;
  for (size_t i = 0; i < row.size(); ++i) {
    const std::optional<Column> c = NamedColumn(row[i]);
    if (c && !index[*c]) index[*c] = i;
  }
  return index;
}

bool IsBlank(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) { return Trim(c).empty(); });
}

// An amount as the exports write it ("1,250.00", "-300.00", blank for none). False, with the
// reason, for anything else.
bool ReadAmount(const std::string& written, double& amount, std::string& problem) {
  std::string text;
  for (char c : Trim(written))
    if (c != ',') text.push_back(c);
  amount = 0;
  if (text.empty()) return true;
  if (!ParseDecimal(text, amount) || !std::isfinite(amount)) {
    problem = "The amount \"" + Trim(written) + "\" is not a number.";
    return false;
  }
  if (!HasWholeCents(amount)) {
    problem = "The amount " + Trim(written) + " has more than 2 decimal places.";
    return false;
  }
  amount = std::fabs(amount);
  return true;
}

// The day of a completion time written yyyy-mm-dd, dd/mm/yyyy or dd-mm-yyyy (a time of day may
// follow); "" when it is none.
std::string CompletionDay(const std::string& written) {
  std::string date;
  if (ReadCalendarDate(written, date)) return date;
  int d = 0, m = 0, y = 0;
  char rest = 0;
  const std::string word = Trim(written).substr(0, Trim(written).find(' '));
  if (std::sscanf(word.c_str(), "%2d-%2d-%4d%c", &d, &m, &y, &rest) != 3) return "";
  char slashed[16];
  std::snprintf(slashed, sizeof slashed, "%02d/%02d/%04d", d, m, y);
  return ReadCalendarDate(slashed, date) ? date : "";
}

TStatementRow ReadRow(const std::vector<std::string>& cells, const ColumnIndex& index,
                      int64_t line) {
  const auto cell = [&](Column c) {
    return index[c] && *index[c] < cells.size() ? Trim(cells[*index[c]]) : std::string();
  };
  TStatementRow row;
  row.line = line;
  row.receiptNo = tandaro::text::UpperAscii(cell(kReceipt));
  row.completionTime = cell(kTime);
  row.completedOn = CompletionDay(row.completionTime);
  row.details = cell(kDetails);
  row.status = cell(kStatus);
  row.accountRef = cell(kAccount);
  SplitOtherParty(cell(kOtherParty), row.payerPhone, row.payerName);
  if (row.receiptNo.empty()) {
    row.problem = "It has no receipt number.";
  } else if (row.completedOn.empty()) {
    row.problem = "The completion time \"" + row.completionTime + "\" is not a date.";
  } else if (ReadAmount(cell(kPaidIn), row.paidIn, row.problem)) {
    ReadAmount(cell(kWithdrawn), row.withdrawn, row.problem);
  }
  return row;
}

bool IsPhoneShown(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == ' ' || c == '+';
  }) && text.find_first_of("0123456789") != std::string::npos;
}

// The first row naming a receipt column and a paid-in column, with its columns; grid.size() when
// there is none.
size_t FindHeader(const std::vector<std::vector<std::string>>& grid, ColumnIndex& index) {
  size_t at = 0;
  for (; at < grid.size(); ++at) {
    index = IndexHeader(grid[at]);
    if (index[kReceipt] && index[kPaidIn]) break;
  }
  return at;
}

}  // namespace

void SplitOtherParty(const std::string& text, std::string& phone, std::string& name) {
  phone.clear();
  name = Trim(text);
  const size_t dash = name.find(" - ");
  const std::string first = Trim(name.substr(0, dash));
  if (!IsPhoneShown(first)) return;
  for (char c : first)
    if (c != ' ' && c != '+') phone.push_back(c);
  if (phone.size() == 10 && phone[0] == '0') phone = "254" + phone.substr(1);
  name = dash == std::string::npos ? "" : Trim(name.substr(dash + 3));
}

bool HasStatementHeader(const std::vector<std::vector<std::string>>& grid) {
  ColumnIndex index;
  return FindHeader(grid, index) < grid.size();
}

TStatementTable ReadStatementTable(const std::vector<std::vector<std::string>>& grid) {
  TStatementTable table;
  ColumnIndex index;
  const size_t at = FindHeader(grid, index);
  if (at == grid.size()) {
    table.error = "The file has no row of column names with \"Receipt No.\" and \"Paid In\".";
    return table;
  }
  for (size_t c = 0; c < kColumns.size(); ++c) {
    if (kColumns[c].required && !index[c]) {
      table.error = std::string("The statement has no \"") + kColumns[c].shown + "\" column.";
      return table;
    }
  }
  for (size_t i = at + 1; i < grid.size(); ++i) {
    // Blank rows, and the column names again where a long export repeats them.
    if (IsBlank(grid[i]) || IndexHeader(grid[i])[kReceipt] == index[kReceipt]) continue;
    table.rows.push_back(ReadRow(grid[i], index, static_cast<int64_t>(i) + 1));
  }
  return table;
}

}  // namespace tandaro::ledger
