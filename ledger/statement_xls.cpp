// Reading an Excel 97 workbook's first worksheet through FreeXL (ledger/statement_xls.h).
#include "ledger/statement_xls.h"

#include <freexl.h>

#include <cstdio>
#include <memory>

#include "platform/paths.h"
#include "platform/scratch_folder.h"

namespace tandaro::ledger {
namespace {

// The most rows and columns an Excel 97 sheet can have.
constexpr unsigned kMaxRows = 65536;
constexpr unsigned kMaxColumns = 256;

std::string CellText(const FreeXL_CellValue& cell) {
  char number[32];
  switch (cell.type) {
    case FREEXL_CELL_INT:
      std::snprintf(number, sizeof number, "%d", cell.value.int_value);
      return number;
    case FREEXL_CELL_DOUBLE:
      // Fifteen digits keep a whole phone number or an amount as written.
      std::snprintf(number, sizeof number, "%.15g", cell.value.double_value);
      return number;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:  // "YYYY-MM-DD HH:MM:SS"
    case FREEXL_CELL_TIME:
      return cell.value.text_value ? cell.value.text_value : "";
    default:
      return "";
  }
}

}  // namespace

bool XlsGrid(std::string_view content, std::vector<std::vector<std::string>>& grid,
             std::string& error) {
  grid.clear();
  error = "This Excel 97 workbook (.xls) cannot be read: it is damaged or not a workbook.";
  const tandaro::paths::TScratchFolder scratch;
  const std::string path = scratch.File("statement.xls");
  if (!tandaro::paths::WriteFileAtomically(path, std::string(content))) return false;
  const void* opened = nullptr;
  const int status = freexl_open(path.c_str(), &opened);
  // FreeXL asks for a close even after a failed open.
  const std::unique_ptr<const void, int (*)(const void*)> handle(opened, &freexl_close);
  unsigned rows = 0;
  unsigned short columns = 0;
  if (status != FREEXL_OK || freexl_select_active_worksheet(opened, 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(opened, &rows, &columns) != FREEXL_OK || rows > kMaxRows ||
      columns > kMaxColumns)
    return false;
  grid.assign(rows, std::vector<std::string>(columns));
  for (unsigned r = 0; r < rows; ++r)
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue cell;
      if (freexl_get_cell_value(opened, r, c, &cell) != FREEXL_OK) return grid.clear(), false;
      grid[r][c] = CellText(cell);
    }
  error.clear();
  return true;
}

}  // namespace tandaro::ledger
