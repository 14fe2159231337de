// A small RAII layer over the SQLite C API: one connection with a cache of prepared statements,
// statements that bind named parameters (":mno") and read result columns by name, and a write
// transaction that rolls back unless committed. Errors surface as tandaro::sql::Error carrying
// SQLite's own message text.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tandaro::sql {

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Connection;

// One prepared statement in use. Borrowed from the connection's cache (or owned when it could
// not be cached), reset and cleared when it goes out of scope. Move-only; a moved-from statement
// may only be destroyed.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // Binds a named parameter, written with its colon (":mno"). Throws for an unknown name.
  Statement& Bind(const char* name, std::string_view text);
  Statement& Bind(const char* name, const char* text) { return Bind(name, std::string_view(text)); }
  Statement& Bind(const char* name, const std::string& text) { return Bind(name, std::string_view(text)); }
  Statement& Bind(const char* name, double value);
  Statement& Bind(const char* name, int64_t value);
  Statement& Bind(const char* name, int value) { return Bind(name, static_cast<int64_t>(value)); }
  Statement& BindNull(const char* name);

  // Runs a statement that returns no rows (or whose rows are not wanted) to completion.
  void Execute();

  // Result-set reading: Open() runs to the first row; Eof() tells whether a row is there;
  // Next() moves on. Columns are read by name; a NULL reads as "", 0 or 0.0.
  Statement& Open();
  bool Eof() const { return eof_; }
  void Next();
  std::string Text(const char* column) const;
  // The text without a copy; valid until the statement moves to the next row.
  std::string_view TextView(const char* column) const;
  int64_t Int(const char* column) const;
  double Float(const char* column) const;
  bool IsNull(const char* column) const;

 private:
  friend class Connection;
  // Column positions already looked up, keyed by the address of the name passed in (callers
  // pass literals), so repeated reads of the same column skip the scan over all columns.
  using ColumnCache = std::vector<std::pair<const char*, int>>;
  Statement(sqlite3_stmt* stmt, bool* inUse, ColumnCache* columns);
  int ColumnIndex(const char* column) const;
  int ParamIndex(const char* name) const;
  void Step();

  sqlite3_stmt* stmt_;
  bool* inUse_;  // cache flag to release; null for a statement owned outright
  ColumnCache* columns_;
  ColumnCache ownColumns_;  // used when the statement is not from the cache
  bool eof_ = true;
};

// The one connection to a database file. Not thread-safe: callers serialise their use.
class Connection {
 public:
  // Opens (creating if missing) the file. Throws Error when SQLite cannot open it.
  explicit Connection(const std::string& path);
  ~Connection();
  // Takes over the handle and the cache; statements in use stay valid. The moved-from
  // connection may only be destroyed.
  Connection(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* Handle() const { return db_; }

  // Runs one or more statements; throws Error with SQLite's message on failure.
  void Exec(const std::string& sql);
  // Runs statements and ignores their result (pragma strings whose outcome is not checked).
  void ExecIgnoringResult(const std::string& sql) noexcept;

  // A statement for this SQL text, reused from the cache when free. Throws Error when the SQL
  // does not compile. The cache holds at most kStatementCacheCapacity texts: when it is full, the
  // least recently used statement not in use is finalized to make room, and when every cached
  // statement is in use the new one is owned by the caller and finalized after use.
  Statement Prepare(const std::string& sql);

  // How many prepared statements the cache holds now (never more than kStatementCacheCapacity).
  size_t CachedStatementCount() const { return cache_.size(); }

  // Enough for every fixed SQL text the store uses; texts built per call (a member id formatted
  // in) would otherwise keep growing the cache for the life of the connection.
  static constexpr size_t kStatementCacheCapacity = 128;

  bool InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
  std::string LastErrorText() const { return sqlite3_errmsg(db_); }
  int64_t LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

 private:
  struct CachedStatement {
    std::string sql;
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
    Statement::ColumnCache columns;
  };
  using Lru = std::list<CachedStatement>;  // most recently used first; nodes never move in memory
  // Finalizes the least recently used statement not in use; false when every one is in use.
  bool EvictOne();

  sqlite3* db_ = nullptr;
  Lru lru_;
  std::unordered_map<std::string, Lru::iterator> cache_;
};

// Writes that are begun on construction and undone on destruction unless Keep() was called.
class WriteScope {
 public:
  ~WriteScope();
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;

  // Keeps what was written in the scope; throws Error when SQLite cannot.
  void Keep();

 protected:
  WriteScope(Connection& conn, const char* beginSql, const char* keepSql, const char* undoSql);

 private:
  Connection& conn_;
  const char* keepSql_;
  const char* undoSql_;
  bool done_ = false;
};

// One write operation's transaction: begins immediately (taking the write lock up front), and
// rolls back on destruction unless Commit() was called. Nothing of an operation survives a
// failure half-way.
class WriteTransaction : public WriteScope {
 public:
  explicit WriteTransaction(Connection& conn)
      : WriteScope(conn, "BEGIN IMMEDIATE;", "COMMIT;", "ROLLBACK;") {}
  void Commit() { Keep(); }
};

// One step inside an open write transaction: a savepoint, undone on destruction unless kept,
// leaving the transaction's earlier steps in place.
class Savepoint : public WriteScope {
 public:
  explicit Savepoint(Connection& conn)
      : WriteScope(conn, "SAVEPOINT step;", "RELEASE step;", "ROLLBACK TO step; RELEASE step;") {}
};

}  // namespace tandaro::sql
