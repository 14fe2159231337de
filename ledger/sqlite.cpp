/*
 * Wraps the SQLite C API in a connection, the statements it hands out and scopes that undo writes.
 * The connection caches compiled statements by SQL text, and a borrowed statement points at its
 * cache entry's in-use flag and column list, so its destructor can give the entry back. A query
 * goes Prepare, Bind, Open, then column reads and Next until Eof; a write goes Prepare, Bind,
 * Execute. Borrowed statements must be destroyed before the connection, which finalizes their
 * handles and frees their flags.
 */
#include "ledger/sqlite.h"

#include <cstring>
#include <utility>

#include "platform/paths.h"

namespace tandaro::sql {

// ---- Statement ---------------------------------------------------------------------------

Statement::Statement(sqlite3_stmt* stmt, bool* inUse, ColumnCache* columns)
    : stmt_(stmt), inUse_(inUse), columns_(columns ? columns : &ownColumns_) {}

Statement::Statement(Statement&& other) noexcept
    : stmt_(other.stmt_),
      inUse_(other.inUse_),
      ownColumns_(std::move(other.ownColumns_)),
      eof_(other.eof_) {
  // A pointer to the other object's own list must be turned to this object's list, or it would
  // dangle; a pointer into the cache is carried over as it is.
  columns_ = other.columns_ == &other.ownColumns_ ? &ownColumns_ : other.columns_;
  // A null handle makes the moved-from destructor return at once, so the handle is not released
  // twice.
  other.stmt_ = nullptr;
  other.inUse_ = nullptr;
}

Statement::~Statement() {
  if (!stmt_) return;
  // A borrowed handle stays compiled for the next Prepare. sqlite3_reset keeps bound values, so
  // they are cleared separately; otherwise a parameter left unbound next time would still carry
  // the old one.
  if (inUse_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *inUse_ = false;
  } else {
    sqlite3_finalize(stmt_);
  }
}

int Statement::ParamIndex(const char* name) const {
  int idx = sqlite3_bind_parameter_index(stmt_, name);
  // SQLite numbers parameters from 1, so 0 can only mean that the name is not in the SQL.
  if (idx == 0) throw Error(SQLITE_RANGE, std::string("Unknown SQL parameter ") + name);
  return idx;
}

Statement& Statement::Bind(const char* name, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary string may be
  // bound.
  sqlite3_bind_text64(stmt_, ParamIndex(name), text.data(), text.size(), SQLITE_TRANSIENT,
                      SQLITE_UTF8);
  return *this;
}

Statement& Statement::Bind(const char* name, double value) {
  sqlite3_bind_double(stmt_, ParamIndex(name), value);
  return *this;
}

Statement& Statement::Bind(const char* name, int64_t value) {
  sqlite3_bind_int64(stmt_, ParamIndex(name), value);
  return *this;
}

Statement& Statement::BindNull(const char* name) {
  sqlite3_bind_null(stmt_, ParamIndex(name));
  return *this;
}

void Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    eof_ = false;
  } else if (rc == SQLITE_DONE) {
    eof_ = true;
  } else {
    eof_ = true;
    // Copied before the reset, since later SQLite calls may overwrite the message buffer.
    std::string message = sqlite3_errmsg(sqlite3_db_handle(stmt_));
    sqlite3_reset(stmt_);
    throw Error(rc, message);
  }
}

void Statement::Execute() {
  // Bindings survive both resets, so a statement can be executed again after rebinding only what
  // changed. The closing reset ends the run instead of leaving that to the destructor.
  sqlite3_reset(stmt_);
  do {
    Step();
  } while (!eof_);
  sqlite3_reset(stmt_);
}

Statement& Statement::Open() {
  sqlite3_reset(stmt_);
  Step();
  return *this;
}

void Statement::Next() {
  if (!eof_) Step();
}

int Statement::ColumnIndex(const char* column) const {
  // eof_ starts out true, so a read before Open() is refused just as one past the last row is.
  if (eof_) throw Error(SQLITE_MISUSE, std::string("No row to read column ") + column);
  // The name is compared again on a hit, so a reused buffer holding another name cannot
  // return the wrong column.
  for (const auto& [name, index] : *columns_)
    if (name == column && std::strcmp(sqlite3_column_name(stmt_, index), column) == 0) return index;
  int n = sqlite3_column_count(stmt_);
  for (int i = 0; i < n; ++i) {
    if (std::strcmp(sqlite3_column_name(stmt_, i), column) == 0) {
      columns_->emplace_back(column, i);
      return i;
    }
  }
  throw Error(SQLITE_RANGE, std::string("Unknown result column ") + column);
}

std::string Statement::Text(const char* column) const { return std::string(TextView(column)); }

std::string_view Statement::TextView(const char* column) const {
  int i = ColumnIndex(column);
  // The text is fetched before its length: this call may convert a number to text, and
  // sqlite3_column_bytes then counts the converted bytes.
  const unsigned char* p = sqlite3_column_text(stmt_, i);
  if (!p) return {};
  return std::string_view(reinterpret_cast<const char*>(p),
                          static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
}

int64_t Statement::Int(const char* column) const {
  return sqlite3_column_int64(stmt_, ColumnIndex(column));
}

double Statement::Float(const char* column) const {
  return sqlite3_column_double(stmt_, ColumnIndex(column));
}

bool Statement::IsNull(const char* column) const {
  return sqlite3_column_type(stmt_, ColumnIndex(column)) == SQLITE_NULL;
}

// ---- Connection --------------------------------------------------------------------------

Connection::Connection(const std::string& path) {
  // Made first so that the file, and the logs SQLite gives the file's mode, are private.
  if (path != ":memory:") tandaro::paths::EnsurePrivateFile(path);
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // A failed open usually still yields a handle, and the destructor does not run when a
    // constructor throws, so it is closed here.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw Error(rc, "Cannot open database " + path + ": " + message);
  }
  // Error codes now carry the detail: a unique violation arrives as 2067, not 19. Masking with
  // 0xFF gives the primary code (2067 & 0xFF = 19).
  sqlite3_extended_result_codes(db_, 1);
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      lru_(std::move(other.lru_)),
      cache_(std::move(other.cache_)) {
  other.lru_.clear();
  other.cache_.clear();
}

Connection::~Connection() {
  cache_.clear();
  // Cached handles go before the close, because sqlite3_close_v2 keeps a connection alive while
  // statements on it remain.
  for (auto& cached : lru_) sqlite3_finalize(cached.stmt);
  lru_.clear();
  sqlite3_close_v2(db_);
}

void Connection::Exec(const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw Error(rc, message);
  }
}

void Connection::ExecIgnoringResult(const std::string& sql) noexcept {
  sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

Statement Connection::Prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end() && !it->second->inUse) {
    // Moving the entry to the front marks it as most recently used, which keeps it furthest from
    // EvictOne.
    lru_.splice(lru_.begin(), lru_, it->second);  // moves the link only; pointers stay valid
    it->second->inUse = true;
    return Statement(it->second->stmt, &it->second->inUse, &it->second->columns);
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    throw Error(rc, message);
  }
  // The same SQL already in use, or a full cache whose statements are all in use: the caller
  // owns this one.
  if (it != cache_.end() || (cache_.size() >= kStatementCacheCapacity && !EvictOne()))
    return Statement(stmt, nullptr, nullptr);
  lru_.push_front(CachedStatement{sql, stmt, true, {}});
  CachedStatement& entry = lru_.front();
  cache_.emplace(sql, lru_.begin());
  return Statement(stmt, &entry.inUse, &entry.columns);
}

bool Connection::EvictOne() {
  for (auto it = lru_.end(); it != lru_.begin();) {
    --it;
    if (it->inUse) continue;
    // The index entry goes first, while the list node holding its key text still exists.
    cache_.erase(it->sql);
    sqlite3_finalize(it->stmt);
    lru_.erase(it);
    return true;
  }
  return false;
}

// ---- WriteScope --------------------------------------------------------------------------

WriteScope::WriteScope(Connection& conn, const char* beginSql, const char* keepSql,
                       const char* undoSql)
    : conn_(conn), keepSql_(keepSql), undoSql_(undoSql) {
  // If this throws, the destructor never runs, so nothing is undone for a scope that did not
  // begin.
  conn_.Exec(beginSql);
}

WriteScope::~WriteScope() {
  // The non-throwing call matters here: an exception leaving a destructor would end the program.
  if (!done_) conn_.ExecIgnoringResult(undoSql_);
}

void WriteScope::Keep() {
  conn_.Exec(keepSql_);
  // Set only after the SQL succeeded, so a failed commit is still rolled back by the destructor.
  done_ = true;
}

}  // namespace tandaro::sql
