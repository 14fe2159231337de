// The detailed statement of a personal M-PESA full statement (a PDF) as rows of cells, the grid
// ledger/statement_table.h reads. The text is extracted by Poppler's pdftotext in layout mode,
// which keeps each table column under its heading; this file only reads that text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tandaro::ledger {

// The statement's rows, or false with the message: protected by a password that was not given
// or does not open it, damaged, no text extractor, or no detailed statement in it. The password
// goes to the extractor as an argument (no shell) and is written nowhere else.
bool PdfGrid(std::string_view content, const std::string& password,
             std::vector<std::vector<std::string>>& grid, std::string& error);

// The grid of the layout text pdftotext writes: the column names once, then one row per
// transaction. The table's heading repeats on every page and is read once; a cell that wraps
// over several lines is joined into one; what is not in the table (the description, the summary,
// page numbers, notes under the table) is left out. The payer is taken from the details
// ("Funds received from 2547******78 - JOHN DOE") into an "Other Party Info" column.
std::vector<std::vector<std::string>> LayoutTextGrid(std::string_view text);

}  // namespace tandaro::ledger
