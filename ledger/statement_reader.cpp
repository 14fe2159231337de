// Reading an uploaded statement file (ledger/statement_reader.h).
#include "ledger/statement_reader.h"

#include "ledger/statement_file.h"
#include "ledger/statement_pdf.h"
#include "ledger/statement_xls.h"
#include "ledger/statement_xlsx.h"

namespace tandaro::ledger {

// Turns uploaded bytes into statement rows by checking the size, telling the kind from the
// content, and having the reader for that kind produce a grid that ReadStatementTable interprets.
// A failure at any stage comes back as a table whose error holds the message.
TStatementTable ReadStatementFile(std::string_view content, const std::string& password) {
  TStatementTable table;
  if (content.size() > kMaxStatementFileBytes) {
    table.error = "The file is larger than 50 MB, too large for a statement. Export a shorter "
                  "period and choose that file.";
    return table;
  }
  const TStatementFileKind kind = StatementFileKind(content);
  table.error = StatementKindRefusal(kind);
  if (!table.error.empty()) return table;
  // CsvGrid reports no failure of its own, so this kind skips the read flag used below.
  if (kind == TStatementFileKind::kPortalCsv) return ReadStatementTable(CsvGrid(content));
  std::vector<std::vector<std::string>> grid;
  bool read = false;
  switch (kind) {
    case TStatementFileKind::kPdf: read = PdfGrid(content, password, grid, table.error); break;
    case TStatementFileKind::kExcel97: read = XlsGrid(content, grid, table.error); break;
    case TStatementFileKind::kExcelXml: read = XlsxGrid(content, grid, table.error); break;
    default: break;  // refused above
  }
  // When the grid reader fails, table already carries the message it wrote into table.error.
  return read ? ReadStatementTable(grid) : table;
}

}  // namespace tandaro::ledger
