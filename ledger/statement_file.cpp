/*
 * Tells what kind of statement a file holds from its bytes, and cuts CSV text into rows of cells.
 * Binary formats are recognised by their leading signature; other content is split into a grid and
 * judged by its header or its first filled row. The resulting kind then selects the refusal text,
 * which is empty for kinds that are accepted.
 */
#include "ledger/statement_file.h"

#include <array>

#include "base/text_util.h"
#include "ledger/mpesa_csv.h"
#include "ledger/statement_table.h"

namespace tandaro::ledger {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The characters Windows-1252 puts at 0x80-0x9F, as Unicode code points (0 where it has none).
constexpr std::array<unsigned, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes at most three bytes, which covers code points up to 0xFFFF and so everything
// FromWindows1252 produces. The euro sign, 0x20AC, becomes E2 82 AC.
void AppendUtf8(unsigned code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string FromWindows1252(std::string_view line) {
  std::string out;
  for (unsigned char c : line) {
    unsigned code = c;
    // Only 0x80-0x9F needs the table: byte 0x92 is entry 18, the quote 0x2019. Entries of 0 become
    // the replacement character 0xFFFD, and bytes from 0xA0 up already equal their code points.
    if (c >= 0x80 && c < 0xA0) code = kWindows1252High[c - 0x80] ? kWindows1252High[c - 0x80] : 0xFFFD;
    AppendUtf8(code, out);
  }
  return out;
}

}  // namespace

std::vector<std::vector<std::string>> CsvGrid(std::string_view content) {
  // Left in place, the mark would become part of the first cell and stop it matching a column
  // name.
  if (StartsWith(content, "\xEF\xBB\xBF")) content.remove_prefix(3);
  std::vector<std::vector<std::string>> grid;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = content.substr(start, end - start);
    // The encoding is settled line by line, so one line in Windows-1252 does not change how valid
    // UTF-8 lines are read.
    grid.push_back(SplitCsvLine(IsValidUtf8(line) ? std::string(line) : FromWindows1252(line)));
    // Steps over the LF of a CR LF pair, which would otherwise add an empty row after the line.
    if (end + 1 < content.size() && content[end] == '\r' && content[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return grid;
}

TStatementFileKind StatementFileKind(std::string_view content) {
  if (StartsWith(content, "%PDF-")) return TStatementFileKind::kPdf;
  if (StartsWith(content, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return TStatementFileKind::kExcel97;
  if (StartsWith(content, "PK\x03\x04")) return TStatementFileKind::kExcelXml;
  const auto grid = CsvGrid(content);
  // Tested before the template, whose check accepts any first filled row of six cells.
  if (HasStatementHeader(grid)) return TStatementFileKind::kPortalCsv;
  for (const auto& row : grid) {
    const std::string first = tandaro::text::Trim(row.empty() ? "" : row[0]);
    // Passes over blank lines. A row with an empty first cell but further cells is still judged,
    // and the first row judged decides the kind.
    if (first.empty() && row.size() <= 1) continue;
    const bool header = tandaro::text::EqualsIgnoreCaseAscii(first, "ReceiptNo") ||
                        tandaro::text::EqualsIgnoreCaseAscii(first, "RefCode");
    return header || row.size() == 6 ? TStatementFileKind::kTemplateCsv
                                     : TStatementFileKind::kOther;
  }
  return TStatementFileKind::kOther;
}

std::string StatementKindRefusal(TStatementFileKind kind) {
  switch (kind) {
    case TStatementFileKind::kPortalCsv:
    case TStatementFileKind::kExcelXml:
    case TStatementFileKind::kExcel97:
    case TStatementFileKind::kPdf:
      return "";
    case TStatementFileKind::kTemplateCsv:
      return "This file is in Tandaro's own statement template: import it with \"Import "
             "statement\".";
    case TStatementFileKind::kOther:
      break;
  }
  return "This file is not an M-Pesa statement Tandaro can read. Choose the statement exported "
         "from the M-Pesa business portal (CSV, or Excel .xlsx or .xls), or the M-PESA full "
         "statement (PDF).";
}

}  // namespace tandaro::ledger
