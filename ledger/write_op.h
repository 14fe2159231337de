// The one way a ledger write operation runs: in its own write transaction, all its rows or none.
// Every TChamaDB write operation goes through RunWrite (or, for the lines of a statement import
// that commit in batches, RunStep), so the store's contract lives here once.
#pragma once

#include <string>
#include <utility>

#include "ledger/sqlite.h"

namespace tandaro::ledger {

// Runs body() in a write scope of kind Scope on conn, keeping what it wrote when it returns true.
// When body returns false (a refusal; body has put the user's message in msg) or an SQL error is
// thrown (its message goes to msg), what it wrote is undone and the result is false. Other
// exceptions pass through (the scope is still undone).
template <typename Scope, typename Body>
bool RunInScope(sql::Connection& conn, std::string& msg, Body&& body) {
  try {
    Scope scope(conn);
    if (!body()) return false;
    scope.Keep();
    return true;
  } catch (const sql::Error& e) {
    msg = e.what();
    return false;
  }
}

// Runs body() in a new write transaction on conn: all its rows or none (RunInScope's rules).
template <typename Body>
bool RunWrite(sql::Connection& conn, std::string& msg, Body&& body) {
  return RunInScope<sql::WriteTransaction>(conn, msg, std::forward<Body>(body));
}

// Runs body() as one step of the caller's open write transaction (RunInScope's rules): a step
// undone leaves the transaction's earlier steps in place. An SQL error may have ended the whole
// transaction (SQLite does so on I/O errors): the caller checks InTransaction().
template <typename Body>
bool RunStep(sql::Connection& conn, std::string& msg, Body&& body) {
  return RunInScope<sql::Savepoint>(conn, msg, std::forward<Body>(body));
}

}  // namespace tandaro::ledger
