// The row readers: the lists the documents and the state document walk. Each SQL text is fixed
// and every value is bound, so each reader keeps one statement in the connection's cache however
// many members, labels or limits it is asked for.
#include "ledger/correction_sql.h"
#include "ledger/member_sql.h"
#include "ledger/udb.h"

using tandaro::sql::Statement;

namespace {

const char* const kMembersByShares =
    "SELECT" MEMBER_COLUMNS " FROM members ORDER BY shares_kes DESC, member_no ASC;";
const char* const kMemberById = "SELECT" MEMBER_COLUMNS " FROM members WHERE id = :id;";
const char* const kFirstMember =
    "SELECT" MEMBER_COLUMNS " FROM members ORDER BY id ASC LIMIT 1;";
// A guarantor id of 0 names no member, so its subquery gives NULL and the label stands in.
const char* const kLoanBook =
    "SELECT l.*, m.member_no, m.full_name, COALESCE((SELECT full_name FROM members g1 WHERE "
    "g1.id = l.guarantor1_id), :self) AS g1_nm, COALESCE((SELECT full_name FROM members g2 WHERE "
    "g2.id = l.guarantor2_id), '') AS g2_nm" LOAN_CORRECTION_COLUMNS
    " FROM loans l JOIN members m ON m.id = l.member_id" LOAN_CORRECTION_JOINS
    " ORDER BY l.id DESC LIMIT :lim;";
const char* const kMemberReceipts = "SELECT r.*" RECEIPT_CORRECTION_COLUMNS
                                   " FROM member_receipts r" RECEIPT_CORRECTION_JOINS
                                   " WHERE r.member_id = :id ORDER BY r.id ASC;";
#define RECEIPTS_WITH_MEMBER                                                                \
  "SELECT r.*, m.member_no, m.full_name" RECEIPT_CORRECTION_COLUMNS                         \
  " FROM member_receipts r JOIN members m ON m.id = r.member_id" RECEIPT_CORRECTION_JOINS
const char* const kAllReceipts = RECEIPTS_WITH_MEMBER " ORDER BY r.id ASC;";
const char* const kRecentReceipts = RECEIPTS_WITH_MEMBER " ORDER BY r.id DESC LIMIT :lim;";
#undef RECEIPTS_WITH_MEMBER
const char* const kOpenUnmatched =
    "SELECT * FROM mpesa_unmatched WHERE status = 'OPEN' ORDER BY id DESC;";
const char* const kMerryGoRound =
    "SELECT * FROM merry_go_round ORDER BY cycle_name DESC, turn_no ASC, id ASC;";
const char* const kRecentMeetingEntries = "SELECT f.*" MEETING_CORRECTION_COLUMNS
                                         " FROM meeting_fines f" MEETING_CORRECTION_JOINS
                                         " ORDER BY f.id DESC LIMIT :lim;";

// The statement with one integer parameter bound (an id or a limit).
Statement Bound(Statement&& query, const char* name, int64_t value) {
  query.Bind(name, value);
  return std::move(query);
}

}  // namespace

TRowCursor TChamaDB::OpenRows(Statement&& query) {
  OpenRead(query);
  return TRowCursor(std::move(query));
}

TRowCursor TChamaDB::MembersByShares() { return OpenRows(conn_.Prepare(kMembersByShares)); }

TRowCursor TChamaDB::MemberById(int64_t memberId) {
  return OpenRows(Bound(conn_.Prepare(kMemberById), ":id", memberId));
}

TRowCursor TChamaDB::FirstMember() { return OpenRows(conn_.Prepare(kFirstMember)); }

TRowCursor TChamaDB::LoanBook(std::string_view selfLabel, int64_t limit) {
  Statement q = conn_.Prepare(kLoanBook);
  q.Bind(":self", selfLabel).Bind(":lim", limit);
  return OpenRows(std::move(q));
}

TRowCursor TChamaDB::MemberReceipts(int64_t memberId) {
  return OpenRows(Bound(conn_.Prepare(kMemberReceipts), ":id", memberId));
}

TRowCursor TChamaDB::AllReceipts() { return OpenRows(conn_.Prepare(kAllReceipts)); }

TRowCursor TChamaDB::RecentReceipts(int64_t limit) {
  return OpenRows(Bound(conn_.Prepare(kRecentReceipts), ":lim", limit));
}

TRowCursor TChamaDB::OpenUnmatchedMpesa() { return OpenRows(conn_.Prepare(kOpenUnmatched)); }

TRowCursor TChamaDB::MerryGoRoundTurns() { return OpenRows(conn_.Prepare(kMerryGoRound)); }

TRowCursor TChamaDB::RecentMeetingEntries(int64_t limit) {
  return OpenRows(Bound(conn_.Prepare(kRecentMeetingEntries), ":lim", limit));
}
