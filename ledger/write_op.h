// The one way a ledger write operation runs: in its own write transaction, all its rows or none.
// Every TChamaDB write operation goes through RunWrite, so the store's contract lives here once.
#pragma once

#include <string>

#include "ledger/sqlite.h"

namespace tandaro::ledger {

// Runs body() in a new write transaction on conn. When body returns true the transaction
// commits and RunWrite returns true. When body returns false (a refusal; body has put the
// user's message in msg) nothing it wrote is kept and RunWrite returns false. An SQL error,
// from body or from the commit, rolls everything back and returns false with SQLite's message
// in msg. Other exceptions pass through (the transaction still rolls back).
template <typename Body>
bool RunWrite(sql::Connection& conn, std::string& msg, Body&& body) {
  try {
    sql::WriteTransaction txn(conn);
    if (!body()) return false;
    txn.Commit();
    return true;
  } catch (const sql::Error& e) {
    msg = e.what();
    return false;
  }
}

}  // namespace tandaro::ledger
