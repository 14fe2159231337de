// The documents read through fixed SQL texts with bound values, so building them for many
// different members adds no prepared statement to the store's cache after the first round.
// A member id formatted into the SQL would add one statement per member until the cache is full.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "documents/ureceipt.h"
#include "tests/documents/documents_fixture.h"

namespace tandaro::test {
namespace {

using StatementCacheTest = DocumentsTest;

TEST_F(StatementCacheTest, ReportsForManyMembersAddNoStatements) {
  constexpr int kMembers = 300;
  std::vector<int64_t> ids;
  for (int i = 1; i <= kMembers; ++i) {
    char no[16];
    std::snprintf(no, sizeof no, "CHM%03d", i);
    ids.push_back(AddMember(no, "Member " + std::to_string(i), 100.0 * i));
  }
  Issue(ids[0], 100, 5, 3, ids[1], ids[2]);
  Post(ids[1], "CASH", "", 50, 0, 0, 0);

  // Every report once, the passbook for a member, for the first member and for no member.
  auto everyReport = [&](int64_t memberId) {
    for (const char* key : {"summary", "dividends", "loans"})
      TReceiptFormatter::ReportHtml(db(), key, 0);
    TReceiptFormatter::ReportHtml(db(), "member", memberId);
    TReceiptFormatter::ReportHtml(db(), "member", 0);
    TReceiptFormatter::ReportHtml(db(), "member", kMembers + 1000);
  };
  everyReport(ids[0]);
  const size_t afterFirstRound = db().CachedStatementCount();

  for (int64_t id : ids) TReceiptFormatter::ReportHtml(db(), "member", id);
  everyReport(ids.back());
  EXPECT_EQ(db().CachedStatementCount(), afterFirstRound);
  // Well below the cap, or a full cache would hide statements added per member.
  EXPECT_LT(afterFirstRound, tandaro::sql::Connection::kStatementCacheCapacity / 2);
}

}  // namespace
}  // namespace tandaro::test
