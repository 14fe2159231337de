// Reading an uploaded statement file, whichever kind it is, into its rows: the kind is told from
// the content (ledger/statement_file.h), never from the file's name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ledger/statement_table.h"

namespace tandaro::ledger {

// The largest statement file read; a longer one is refused before it is looked at.
constexpr size_t kMaxStatementFileBytes = 50u * 1024u * 1024u;

// The statement's rows, or TStatementTable::error saying why the file cannot be read (too large,
// a kind that is not read, damaged, protected by a password not given, no statement table).
// `password` opens a protected PDF; it is passed to no log.
TStatementTable ReadStatementFile(std::string_view content, const std::string& password);

}  // namespace tandaro::ledger
