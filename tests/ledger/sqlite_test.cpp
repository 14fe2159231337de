// The SQLite wrapper on its own: the statement cache (sharing, its bound, eviction order),
// column and parameter lookup by name, and moved objects.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ledger/sqlite.h"
#include "tests/support/temp_dir.h"

namespace tandaro::test {
namespace {

using tandaro::sql::Connection;
using tandaro::sql::Error;
using tandaro::sql::Statement;

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = std::make_unique<Connection>(dir_.File("t.sqlite3"));
    conn_->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER);"
                "INSERT INTO t VALUES (1, 10, 20), (2, 11, 21);");
  }
  Connection& conn() { return *conn_; }

  // The SQL texts of every statement SQLite holds prepared on the connection, cached or not.
  std::multiset<std::string> PreparedTexts() {
    std::multiset<std::string> texts;
    for (sqlite3_stmt* st = sqlite3_next_stmt(conn().Handle(), nullptr); st;
         st = sqlite3_next_stmt(conn().Handle(), st))
      texts.insert(sqlite3_sql(st));
    return texts;
  }

  static std::string NumberedSql(size_t i) { return "SELECT " + std::to_string(i) + " AS v;"; }

  TempDir dir_;
  std::unique_ptr<Connection> conn_;
};

TEST_F(SqliteTest, SameSqlInUseGetsItsOwnStatement) {
  const std::string sql = "SELECT a FROM t WHERE id = :id;";
  auto first = conn().Prepare(sql);
  first.Bind(":id", 1).Open();
  {
    auto second = conn().Prepare(sql);  // the cached one is busy
    second.Bind(":id", 2).Open();
    EXPECT_EQ(second.Int("a"), 11);
    EXPECT_EQ(first.Int("a"), 10);  // the first is not disturbed by the second
    EXPECT_EQ(PreparedTexts().count(sql), 2u);
  }
  EXPECT_EQ(PreparedTexts().count(sql), 1u);  // the extra one is finalized after use
  EXPECT_EQ(conn().CachedStatementCount(), 1u);
  first.Next();
  EXPECT_TRUE(first.Eof());
}

TEST_F(SqliteTest, ReleasedStatementIsResetAndUnbound) {
  const std::string sql = "SELECT COUNT(*) AS n FROM t WHERE id = :id;";
  conn().Prepare(sql).Bind(":id", 1).Open();
  auto again = conn().Prepare(sql);  // the same cached statement, bindings cleared
  EXPECT_EQ(again.Open().Int("n"), 0);
  EXPECT_EQ(conn().CachedStatementCount(), 1u);
}

// A column position is remembered by the address of the name passed in. A caller that reuses
// one buffer for different names must still get the column it names.
TEST_F(SqliteTest, ReusedColumnNameBufferReadsTheNamedColumn) {
  auto q = conn().Prepare("SELECT a, b FROM t WHERE id = 1;");
  q.Open();
  char name[8];
  std::strcpy(name, "a");
  EXPECT_EQ(q.Int(name), 10);
  std::strcpy(name, "b");
  EXPECT_EQ(q.Int(name), 20);
}

// The cached statement for "SELECT *" is prepared again by SQLite when the schema changes, and
// its columns may come in another order; remembered positions must not outlive that.
TEST_F(SqliteTest, ColumnsAreFoundAgainAfterTheSchemaChanges) {
  const std::string sql = "SELECT * FROM t WHERE id = 1;";
  {
    auto q = conn().Prepare(sql);
    q.Open();
    EXPECT_EQ(q.Int("a"), 10);
    EXPECT_EQ(q.Int("b"), 20);
  }
  conn().Exec("DROP TABLE t; CREATE TABLE t (id INTEGER PRIMARY KEY, b INTEGER, a INTEGER);"
              "INSERT INTO t VALUES (1, 20, 10);");
  auto q = conn().Prepare(sql);
  q.Open();
  EXPECT_EQ(q.Int("a"), 10);
  EXPECT_EQ(q.Int("b"), 20);
  EXPECT_EQ(conn().CachedStatementCount(), 1u);
}

TEST_F(SqliteTest, UnknownNamesThrow) {
  auto q = conn().Prepare("SELECT a FROM t WHERE id = :id;");
  try {
    q.Bind(":nope", 1);
    FAIL() << "an unknown parameter was accepted";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Unknown SQL parameter :nope");
    EXPECT_EQ(e.code(), SQLITE_RANGE);
  }
  EXPECT_THROW(q.Bind("id", 1), Error);  // the colon is part of the name
  q.Bind(":id", 1).Open();
  EXPECT_THROW(q.Int("b"), Error);
  q.Next();
  EXPECT_THROW(q.Int("a"), Error);  // no row left
  EXPECT_THROW(conn().Prepare("SELEKT 1;"), Error);
}

TEST_F(SqliteTest, MovedObjectsAreSafeToDestroy) {
  const std::string sql = "SELECT a FROM t ORDER BY id;";
  auto q = conn().Prepare(sql);
  q.Open();
  EXPECT_EQ(q.Int("a"), 10);
  {
    Statement moved(std::move(q));  // q is left empty; it is destroyed at the end of the test
    moved.Next();
    EXPECT_EQ(moved.Int("a"), 11);
  }
  std::unique_ptr<Connection> taken;
  {
    // The moved statement went back to the cache and can be borrowed again.
    auto again = conn().Prepare(sql);
    EXPECT_EQ(again.Open().Int("a"), 10);
    {
      // One owned outright (the cached one is busy) moves with its own column cache.
      auto own = conn().Prepare(sql);
      own.Open();
      EXPECT_EQ(own.Int("a"), 10);
      Statement movedOwn(std::move(own));
      movedOwn.Next();
      EXPECT_EQ(movedOwn.Int("a"), 11);
    }
    taken = std::make_unique<Connection>(std::move(*conn_));
    conn_.reset();  // destroys the moved-from connection
    again.Next();   // a statement in use survives the move
    EXPECT_EQ(again.Int("a"), 11);
  }
  EXPECT_EQ(taken->Prepare(sql).Open().Int("a"), 10);  // still the cached one
  EXPECT_EQ(taken->CachedStatementCount(), 1u);
}

TEST_F(SqliteTest, CacheIsBoundedAndKeepsTheRecentlyUsed) {
  const size_t cap = Connection::kStatementCacheCapacity;
  for (size_t i = 0; i < cap; ++i) conn().Prepare(NumberedSql(i)).Open();
  EXPECT_EQ(conn().CachedStatementCount(), cap);
  conn().Prepare(NumberedSql(0)).Open();  // now the most recently used
  for (size_t i = cap; i < cap + 10; ++i) {
    EXPECT_EQ(conn().Prepare(NumberedSql(i)).Open().Int("v"), static_cast<int64_t>(i));
    EXPECT_EQ(conn().CachedStatementCount(), cap);
  }
  const std::multiset<std::string> texts = PreparedTexts();
  EXPECT_EQ(texts.size(), cap);  // the evicted ones are finalized, not just forgotten
  EXPECT_EQ(texts.count(NumberedSql(0)), 1u);
  for (size_t i = 1; i <= 10; ++i) EXPECT_EQ(texts.count(NumberedSql(i)), 0u) << i;
  EXPECT_EQ(texts.count(NumberedSql(11)), 1u);
  // An evicted text is simply prepared again.
  EXPECT_EQ(conn().Prepare(NumberedSql(1)).Open().Int("v"), 1);
}

TEST_F(SqliteTest, StatementsInUseAreNeverEvicted) {
  const size_t cap = Connection::kStatementCacheCapacity;
  std::vector<Statement> open;
  open.reserve(cap);
  for (size_t i = 0; i < cap; ++i) open.push_back(conn().Prepare(NumberedSql(i)));
  {
    auto extra = conn().Prepare(NumberedSql(cap));  // nothing can make room: not cached
    EXPECT_EQ(extra.Open().Int("v"), static_cast<int64_t>(cap));
    EXPECT_EQ(conn().CachedStatementCount(), cap);
  }
  EXPECT_EQ(PreparedTexts().count(NumberedSql(cap)), 0u);
  for (size_t i = 0; i < cap; ++i)
    EXPECT_EQ(open[i].Open().Int("v"), static_cast<int64_t>(i)) << i;
  open.clear();
  conn().Prepare(NumberedSql(cap)).Open();  // now one is free to evict
  EXPECT_EQ(conn().CachedStatementCount(), cap);
  EXPECT_EQ(PreparedTexts().count(NumberedSql(0)), 0u);
}

}  // namespace
}  // namespace tandaro::test
