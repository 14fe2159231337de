// TRowCursor: the rows of one ledger read, stepped one at a time. The store's row readers hand it
// out so that the documents and the state document walk a list of any length without SQL of their
// own and without the rows being gathered first. Columns are read by their table names.
//
// Only the store opens a cursor. It is move-only; its result set is freed when it goes out of
// scope, so a caller that reads several lists frees each before opening the next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "ledger/sqlite.h"

class TChamaDB;

class TRowCursor {
 public:
  TRowCursor(TRowCursor&&) noexcept = default;
  TRowCursor& operator=(TRowCursor&&) = delete;

  // Whether a row is there; Next() moves on. Reading a column at the end throws sql::Error.
  bool Eof() const { return rows_.Eof(); }
  void Next() { rows_.Next(); }
  // A NULL reads as "", 0 or 0.0; an unknown column throws sql::Error.
  std::string Text(const char* column) const { return rows_.Text(column); }
  // The text without a copy; valid until the cursor moves to the next row.
  std::string_view TextView(const char* column) const { return rows_.TextView(column); }
  int64_t Int(const char* column) const { return rows_.Int(column); }
  double Float(const char* column) const { return rows_.Float(column); }

 private:
  friend class TChamaDB;
  explicit TRowCursor(tandaro::sql::Statement&& opened) : rows_(std::move(opened)) {}

  tandaro::sql::Statement rows_;
};
