// Reading the personal M-PESA statement PDF (ledger/statement_pdf.h).
#include "ledger/statement_pdf.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "base/text_util.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/scratch_folder.h"

namespace tandaro::ledger {
namespace {

using TGrid = std::vector<std::vector<std::string>>;
using tandaro::text::LowerAscii;
using tandaro::text::Trim;

// The table's headings as the statement prints them, in order.
constexpr std::array<const char*, 7> kHeadings = {
    "Receipt No", "Completion Time", "Details", "Transaction Status", "Paid In", "Withdrawn",
    "Balance"};
enum Heading { kReceipt, kTime, kDetails, kStatus, kPaidIn, kWithdrawn, kBalance };

// Where each heading starts on a heading line; nothing when the line is no heading of the table.
std::optional<std::array<size_t, kHeadings.size()>> HeadingStarts(const std::string& line) {
  const std::string lower = LowerAscii(line);
  std::array<size_t, kHeadings.size()> starts{};
  size_t from = 0;
  for (size_t h = 0; h < kHeadings.size(); ++h) {
    const size_t at = lower.find(LowerAscii(kHeadings[h]), from);
    if (at == std::string::npos) return std::nullopt;
    starts[h] = at;
    from = at + 1;
  }
  return starts;
}

// A word of a line, with the columns of its first and last character.
struct TWord {
  std::string text;
  size_t start = 0, last = 0;
};

std::vector<TWord> WordsOf(const std::string& line) {
  std::vector<TWord> words;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    const size_t end = std::min(line.find(' ', i), line.size());
    words.push_back({line.substr(i, end - i), i, end - 1});
    i = end;
  }
  return words;
}

// An amount as the statement prints it: "1,250.00", "-500.00".
bool IsAmount(const std::string& word) {
  size_t i = word[0] == '-' ? 1 : 0;
  const size_t point = word.find('.');
  if (point == std::string::npos || point == i || word.size() - point != 3) return false;
  for (; i < word.size(); ++i)
    if (i != point && !std::isdigit(static_cast<unsigned char>(word[i])) && word[i] != ',')
      return false;
  return true;
}

// The heading whose column holds a word: the last heading starting at or before the word's
// first character, or for an amount (printed right-aligned under its heading) its last. The
// layout text places a word to within a character or two of where the page has it, so a word
// starting just before a heading is taken as under it.
size_t HeadingColumnOf(const TWord& word, const std::array<size_t, kHeadings.size()>& starts) {
  constexpr size_t kSlack = 2;
  const size_t at = IsAmount(word.text) ? word.last : word.start + kSlack;
  size_t column = 0;
  for (size_t h = 0; h < starts.size(); ++h)
    if (starts[h] <= at) column = h;
  return column;
}

// A receipt number as M-Pesa writes them: 8 to 12 capitals and digits, both present.
bool IsReceiptNo(const std::string& text) {
  if (text.size() < 8 || text.size() > 12) return false;
  bool letter = false, digit = false;
  for (char c : text) {
    if (std::isupper(static_cast<unsigned char>(c))) letter = true;
    else if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
    else return false;
  }
  return letter && digit;
}

bool IsPageNumber(const std::string& line) {
  const std::string lower = LowerAscii(Trim(line));
  return lower.rfind("page ", 0) == 0 && lower.find(" of ") != std::string::npos;
}

// The payer in the details: what follows the last " from ", when it names a phone or a name.
std::string OtherPartyOf(const std::string& details) {
  const size_t from = LowerAscii(details).rfind(" from ");
  return from == std::string::npos ? "" : Trim(details.substr(from + 6));
}

void AddRow(TGrid& grid, std::array<std::string, kHeadings.size()>& cells) {
  std::vector<std::string> row(cells.begin(), cells.end());
  row.push_back(OtherPartyOf(cells[kDetails]));
  grid.push_back(std::move(row));
  cells = {};
}

}  // namespace

TGrid LayoutTextGrid(std::string_view text) {
  TGrid grid;
  std::optional<std::array<size_t, kHeadings.size()>> starts;
  std::array<std::string, kHeadings.size()> cells;
  bool inRow = false;
  auto endRow = [&] {
    if (inRow) AddRow(grid, cells);
    inRow = false;
  };
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\n\f", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(at, end - at));
    const bool pageEnds = end < text.size() && text[end] == '\f';
    at = end + 1;
    if (const auto headings = HeadingStarts(line)) {
      endRow();
      if (!starts) {
        std::vector<std::string> names(kHeadings.begin(), kHeadings.end());
        names[kReceipt] = "Receipt No.";
        names.push_back("Other Party Info");
        grid.push_back(std::move(names));
      }
      starts = headings;  // each page's own positions
      continue;
    }
    if (!starts || Trim(line).empty()) continue;
    if (IsPageNumber(line)) {
      endRow();
      continue;
    }
    const std::vector<TWord> words = WordsOf(line);
    const bool opensRow =
        HeadingColumnOf(words.front(), *starts) == kReceipt && IsReceiptNo(words.front().text);
    if (opensRow) {
      endRow();
      inRow = true;
    } else if (!inRow || HeadingColumnOf(words.front(), *starts) == kReceipt) {
      // Text under the receipt column that is no receipt: a note under the table.
      endRow();
      continue;
    }
    for (const TWord& word : words) {
      std::string& cell = cells[HeadingColumnOf(word, *starts)];
      cell += (cell.empty() ? "" : " ") + word.text;
    }
    if (pageEnds) endRow();
  }
  endRow();
  return grid;
}

bool PdfGrid(std::string_view content, const std::string& password, TGrid& grid,
             std::string& error) {
  grid.clear();
  const tandaro::paths::TScratchFolder scratch;
  const std::string pdf = scratch.File("statement.pdf"), txt = scratch.File("statement.txt");
  if (!tandaro::paths::WriteFileAtomically(pdf, std::string(content))) {
    error = "The PDF could not be stored for reading.";
    return false;
  }
  std::vector<std::string> arguments = {"-layout", "-enc", "UTF-8"};
  if (!password.empty()) arguments.insert(arguments.end(), {"-upw", password});
  arguments.insert(arguments.end(), {pdf, txt});
  tandaro::process::ProcessResult result;
  try {
    result = tandaro::process::RunProcess("pdftotext", arguments, 60000);
  } catch (const std::runtime_error&) {
    error = "PDF statements cannot be read on this computer: Poppler's pdftotext is not "
            "installed.";
    return false;
  }
  if (!result.ok) {
    if (LowerAscii(result.output).find("password") != std::string::npos)
      error = password.empty()
                  ? "This statement is protected by a password. Enter the password (for a "
                    "statement sent by e-mail, the account holder's ID number) and try again."
                  : "The password does not open this statement. Check it and try again.";
    else
      error = "This PDF cannot be read: it is damaged or incomplete.";
    return false;
  }
  const std::optional<std::string> text = tandaro::paths::ReadWholeFile(txt);
  grid = LayoutTextGrid(text.value_or(""));
  if (!grid.empty()) return true;
  error = "This PDF has no M-PESA detailed statement (a table under \"Receipt No.\", \"Completion "
          "Time\" and \"Paid In\").";
  return false;
}

}  // namespace tandaro::ledger
