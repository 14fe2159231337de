// The rows of an M-Pesa statement as Safaricom's exports lay them out: a few description lines,
// then a header row naming the columns, then one row per transaction. The business portal's CSV
// and Excel exports share this shape (their columns in different orders and under a few
// different names), so every reader turns its file into a grid of cells and this file reads the
// grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tandaro::ledger {

// One transaction of a statement, as written, with what could be read from it.
struct TStatementRow {
  int64_t line = 0;            // the row's number in the file (1-based), for messages
  std::string receiptNo;       // upper-cased
  std::string completionTime;  // as written
  std::string completedOn;     // yyyy-mm-dd; "" when the time cannot be read
  std::string details;
  std::string status;  // "Completed", "Failed", …; "" when the export has no status column
  double paidIn = 0;
  double withdrawn = 0;  // as a positive amount, whatever sign the export writes
  // The other party: "254712***678 - GRACE WAIRIMU" gives the phone as shown (digits and "*",
  // a leading 0 written as 254) and the name.
  std::string payerPhone;
  std::string payerName;
  std::string accountRef;  // what the payer typed as the account ("" when nothing)
  std::string problem;     // why the row cannot be read; "" when it can
};

struct TStatementTable {
  std::vector<TStatementRow> rows;
  std::string error;  // why the grid is no statement; "" when it is one
};

// Reads the grid (rows of cells, in file order). The header row is the first whose cells name a
// receipt column and a paid-in column; the rows before it are the statement's description, and
// blank rows after it are skipped. A header that lacks a column the rows need gives an error
// naming it.
TStatementTable ReadStatementTable(const std::vector<std::vector<std::string>>& grid);

// Whether a row of the grid names a receipt column and a paid-in column: the grid is laid out as
// a statement, whether or not it has every column the rows need.
bool HasStatementHeader(const std::vector<std::vector<std::string>>& grid);

// "254712***678 - GRACE WAIRIMU", "0722926212 - CYNTHIA OMONDI", "GRACE WAIRIMU": the phone as
// shown (254 form, "*" kept) and the name.
void SplitOtherParty(const std::string& text, std::string& phone, std::string& name);

}  // namespace tandaro::ledger
