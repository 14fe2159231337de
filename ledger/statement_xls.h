// The first worksheet of an Excel 97 workbook (.xls, the business portal's older export) as rows
// of cells, the grid ledger/statement_table.h reads. FreeXL reads the workbook; it opens files,
// not memory, so the upload is written to a private scratch folder for the read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tandaro::ledger {

// The sheet's rows in order, or false with the message for a file FreeXL cannot read.
bool XlsGrid(std::string_view content, std::vector<std::vector<std::string>>& grid,
             std::string& error);

}  // namespace tandaro::ledger
