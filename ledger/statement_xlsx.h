// The first worksheet of an Excel workbook (.xlsx: a zip of XML parts) as rows of cells, the
// grid ledger/statement_table.h reads. Shared strings, inline strings and numbers are read;
// a number in a date format becomes "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tandaro::ledger {

// The most a workbook's parts may expand to. The sizes the archive declares are checked before
// anything is inflated, and reading stops as soon as the bytes actually inflated pass it, so a
// zip that lies about its sizes is refused too.
constexpr size_t kMaxWorkbookBytes = 100u * 1024u * 1024u;

// The sheet's rows in order (row n of the sheet is grid[n - 1]; rows it leaves out are empty),
// or false with the message for a file that is damaged, too large when expanded, or has no
// worksheet.
bool XlsxGrid(std::string_view content, std::vector<std::vector<std::string>>& grid,
              std::string& error);

// An Excel serial date (days since 1899-12-30, the fraction the time of day) as
// "YYYY-MM-DD HH:MM:SS", rounded to the second.
std::string ExcelSerialTime(double serial);

}  // namespace tandaro::ledger
