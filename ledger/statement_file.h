// Which kind of file an uploaded M-Pesa statement is, told from its content rather than its
// name, and the grid of cells of a statement saved as CSV (ledger/statement_table.h reads it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tandaro::ledger {

enum class TStatementFileKind {
  kPortalCsv,    // the business portal's export as CSV: column names, then the rows
  kTemplateCsv,  // this program's own six-column template
  kPdf,
  kExcel97,  // .xls
  kExcelXml,  // .xlsx
  kOther,
};

TStatementFileKind StatementFileKind(std::string_view content);

// Why a file of this kind is not read by the statement preview, saying what to do instead; ""
// for the kinds it reads.
std::string StatementKindRefusal(TStatementFileKind kind);

// The CSV text as rows of cells, one row a line (line breaks LF, CR LF or a lone CR), a byte
// order mark at the start dropped. A line that is not UTF-8 is read as Windows-1252, the code
// page a spreadsheet on Windows saves CSV in.
std::vector<std::vector<std::string>> CsvGrid(std::string_view content);

}  // namespace tandaro::ledger
