// The paged list readers behind the full registers: receipts, loans, meeting entries,
// merry-go-round turns and members, each narrowed by optional filters. Every SQL text is fixed
// ("(:p IS NULL OR ...)" switches a filter off) and every value is bound, so each list keeps a
// fixed few statements in the connection's cache (its count, its page, and for the long lists the
// page read from the far end), whatever it is asked for.
#include <cctype>

#include "base/text_util.h"
#include "ledger/correction_sql.h"
#include "ledger/member_sql.h"
#include "ledger/udb.h"

using tandaro::sql::Statement;
using tandaro::text::Trim;

namespace {

// "\" escapes the LIKE wildcards in a search text; every LIKE below names it.
#define CONTAINS(column) " " column " LIKE :pat ESCAPE '\\'"

#define RECEIPT_WHERE                                                                    \
  " WHERE (:mid IS NULL OR r.member_id = :mid)"                                          \
  " AND (:rno IS NULL OR r.receipt_no = :rno COLLATE NOCASE)"                            \
  " AND (:code IS NULL OR r.ref_code = :code COLLATE NOCASE OR r.receipt_no IN"          \
  " (SELECT original_ref FROM corrections WHERE kind = 'RECEIPT' AND released_code ="    \
  " :code COLLATE NOCASE))"                                                              \
  " AND (:from IS NULL OR substr(r.created_at, 1, 10) >= :from)"                         \
  " AND (:to IS NULL OR substr(r.created_at, 1, 10) <= :to)"                             \
  " AND (:pat IS NULL OR" CONTAINS("r.receipt_no") " OR" CONTAINS("r.ref_code")          \
  " OR r.receipt_no IN (SELECT original_ref FROM corrections WHERE kind = 'RECEIPT' AND"  \
  CONTAINS("released_code") "))"
const char* const kReceiptCount =
    "SELECT COUNT(*) AS cnt FROM member_receipts r" RECEIPT_WHERE ";";
// Newest first; a page in the second half is counted from the oldest receipt up.
#define RECEIPTS_PAGE(pageOrder)                                                         \
  "SELECT r.*, m.member_no, m.full_name" RECEIPT_CORRECTION_COLUMNS                       \
  " FROM member_receipts r JOIN members m ON m.id = r.member_id" RECEIPT_CORRECTION_JOINS \
  RECEIPT_WHERE " ORDER BY r.id " pageOrder " LIMIT :lim OFFSET :off"
const char* const kReceiptPage = RECEIPTS_PAGE("DESC") ";";
const char* const kReceiptPageFromEnd =
    "SELECT * FROM (" RECEIPTS_PAGE("ASC") ") ORDER BY id DESC;";
#undef RECEIPTS_PAGE
#undef RECEIPT_WHERE

#define LOAN_WHERE                                                                       \
  " WHERE (:mid IS NULL OR l.member_id = :mid)"                                          \
  " AND (:st IS NULL OR l.status = :st COLLATE NOCASE)"                                  \
  " AND (:pat IS NULL OR" CONTAINS("l.loan_no") " OR" CONTAINS("m.member_no")            \
  " OR" CONTAINS("m.full_name") ")"
#define LOAN_FROM " FROM loans l JOIN members m ON m.id = l.member_id"
const char* const kLoanCount = "SELECT COUNT(*) AS cnt" LOAN_FROM LOAN_WHERE ";";
// A guarantor id of 0 names no member, so its subquery gives NULL and the label stands in.
const char* const kLoanPage =
    "SELECT l.*, m.member_no, m.full_name, COALESCE((SELECT g.full_name FROM members g WHERE "
    "g.id = l.guarantor1_id), :self) AS g1_nm, COALESCE((SELECT g.full_name FROM members g "
    "WHERE g.id = l.guarantor2_id), '') AS g2_nm" LOAN_CORRECTION_COLUMNS LOAN_FROM
    LOAN_CORRECTION_JOINS LOAN_WHERE " ORDER BY l.id DESC LIMIT :lim OFFSET :off;";
#undef LOAN_FROM
#undef LOAN_WHERE

#define MEETING_WHERE                                                                    \
  " WHERE (:mid IS NULL OR f.member_id = :mid)"                                          \
  " AND (:from IS NULL OR substr(f.meeting_date, 1, 10) >= :from)"                       \
  " AND (:to IS NULL OR substr(f.meeting_date, 1, 10) <= :to)"                           \
  " AND (:pat IS NULL OR" CONTAINS("f.member_name") " OR" CONTAINS("f.entry_kind")       \
  " OR" CONTAINS("f.status") " OR" CONTAINS("f.notes") ")"
const char* const kMeetingCount = "SELECT COUNT(*) AS cnt FROM meeting_fines f" MEETING_WHERE ";";
const char* const kMeetingPage = "SELECT f.*" MEETING_CORRECTION_COLUMNS
                                 " FROM meeting_fines f" MEETING_CORRECTION_JOINS MEETING_WHERE
                                 " ORDER BY f.id DESC LIMIT :lim OFFSET :off;";
#undef MEETING_WHERE

#define MERRY_WHERE                                                                      \
  " FROM merry_go_round WHERE (:mid IS NULL OR member_id = :mid)"                        \
  " AND (:cy IS NULL OR cycle_name = :cy COLLATE NOCASE)"                                \
  " AND (:st IS NULL OR status = :st COLLATE NOCASE)"                                    \
  " AND (:pat IS NULL OR" CONTAINS("member_name") " OR" CONTAINS("cycle_name")           \
  " OR" CONTAINS("notes") ")"
const char* const kMerryCount = "SELECT COUNT(*) AS cnt" MERRY_WHERE ";";
const char* const kMerryPage = "SELECT *" MERRY_WHERE
                               " ORDER BY cycle_name DESC, turn_no ASC, id ASC"
                               " LIMIT :lim OFFSET :off;";
#undef MERRY_WHERE

// The member number is compared as the register stores it (:mno) and the phone in its stored
// digits (:phone); either is NULL when the search text cannot be one.
#define MEMBER_WHERE                                                                     \
  " FROM members WHERE (:id IS NULL OR id = :id)"                                        \
  " AND (:left IS NULL OR EXISTS (SELECT 1 FROM member_departures d WHERE"               \
  " d.member_id = members.id) = :left)"                                                  \
  " AND (:pat IS NULL OR" CONTAINS("full_name") " OR" CONTAINS("national_id")            \
  " OR member_no LIKE :mno ESCAPE '\\' OR phone_no LIKE :phone ESCAPE '\\')"
const char* const kMemberCount = "SELECT COUNT(*) AS cnt" MEMBER_WHERE ";";
// Member numbers are unique, so both orders are total. No index serves the shares order: the
// page's ids are sorted out first, so a deep page sorts ids rather than whole rows, and a page in
// the second half is sorted out from the smallest shareholding up.
#define MEMBERS_BY_SHARES(pageOrder)                                                      \
  "SELECT" MEMBER_COLUMNS " FROM members WHERE id IN (SELECT id" MEMBER_WHERE " ORDER BY " pageOrder         \
  " LIMIT :lim OFFSET :off) ORDER BY shares_kes DESC, member_no ASC;"
const char* const kMembersByShares = MEMBERS_BY_SHARES("shares_kes DESC, member_no ASC");
const char* const kMembersBySharesFromEnd = MEMBERS_BY_SHARES("shares_kes ASC, member_no DESC");
#undef MEMBERS_BY_SHARES
const char* const kMembersByNumber =
    "SELECT" MEMBER_COLUMNS MEMBER_WHERE " ORDER BY member_no ASC LIMIT :lim OFFSET :off;";
#undef MEMBER_WHERE

#define UNMATCHED_WHERE                                                                  \
  " FROM mpesa_unmatched u WHERE (:st IS NULL OR u.status = :st COLLATE NOCASE)"        \
  " AND (:pat IS NULL OR" CONTAINS("u.ref_code") " OR" CONTAINS("u.sender_name")         \
  " OR" CONTAINS("u.account_hint") ")"
const char* const kUnmatchedCount = "SELECT COUNT(*) AS cnt" UNMATCHED_WHERE ";";
const char* const kUnmatchedPage =
    "SELECT u.*, COALESCE(c.reason, '') AS dismissed_reason, COALESCE(c.made_by, '') AS "
    "dismissed_by, COALESCE(c.made_at, '') AS dismissed_at FROM mpesa_unmatched u LEFT JOIN "
    "corrections c ON c.kind = 'PARKED' AND c.original_ref = CAST(u.id AS TEXT) WHERE u.id IN "
    "(SELECT u.id" UNMATCHED_WHERE ") ORDER BY u.id DESC LIMIT :lim OFFSET :off;";
#undef UNMATCHED_WHERE

#define MONEY_WHERE                                                                      \
  " FROM money_entries e WHERE (:kind IS NULL OR e.kind = :kind COLLATE NOCASE)"          \
  " AND (:acc IS NULL OR e.account_id = :acc OR e.to_account_id = :acc)"                  \
  " AND (:from IS NULL OR e.entry_date >= :from)"                                        \
  " AND (:to IS NULL OR e.entry_date <= :to)"
const char* const kMoneyCount = "SELECT COUNT(*) AS cnt" MONEY_WHERE ";";
// A reversed entry shows its reference after the reversal released it.
const char* const kMoneyPage =
    "SELECT e.*, COALESCE(e.ref_code, mv.released_code, '') AS code_shown,"
    " (SELECT name FROM money_accounts WHERE id = e.account_id) AS account_name,"
    " COALESCE((SELECT name FROM money_accounts WHERE id = e.to_account_id), '') AS"
    " to_account_name, COALESCE(mv.correcting_ref, '') AS reversed_by, COALESCE(mv.reason, '')"
    " AS reversed_reason, COALESCE(mo.original_ref, '') AS reversal_of"
    " FROM money_entries e"
    " LEFT JOIN corrections mv ON mv.kind = 'MONEY' AND mv.original_ref = CAST(e.id AS TEXT)"
    " LEFT JOIN corrections mo ON mo.kind = 'MONEY' AND mo.correcting_ref = CAST(e.id AS TEXT)"
    " WHERE e.id IN (SELECT e.id" MONEY_WHERE ") ORDER BY e.id DESC LIMIT :lim OFFSET :off;";
#undef MONEY_WHERE
#undef CONTAINS

#define ADJUSTMENT_WHERE " FROM member_adjustments a WHERE (:mid IS NULL OR a.member_id = :mid)"
const char* const kAdjustmentCount = "SELECT COUNT(*) AS cnt" ADJUSTMENT_WHERE ";";
const char* const kAdjustmentPage =
    "SELECT a.*, m.member_no, m.full_name FROM member_adjustments a JOIN members m ON m.id = "
    "a.member_id WHERE a.id IN (SELECT a.id" ADJUSTMENT_WHERE
    ") ORDER BY a.id DESC LIMIT :lim OFFSET :off;";
#undef ADJUSTMENT_WHERE

// The typed text as searched: trimmed, and cut at a NUL (which no typed text carries).
std::string SearchText(const std::string& typed) {
  const std::string trimmed = Trim(typed);
  return Trim(std::string_view(trimmed).substr(0, trimmed.find('\0')));
}

// A LIKE pattern matching any value that contains the text, wildcards in it taken literally.
std::string ContainsPattern(const std::string& text) {
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern.push_back('\\');
    pattern.push_back(c);
  }
  return pattern + "%";
}

// The phone digits a search text stands for, as the register stores them: a whole number in
// any Kenyan form becomes 2547…, a part typed from the local "07…" form gets the country code
// in place of its 0. Empty when the text is not a phone number (letters, fewer than 3 digits).
std::string PhoneDigits(const std::string& text) {
  int digits = 0;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      ++digits;
    else if (c != ' ' && c != '+' && c != '-' && c != '(' && c != ')')
      return "";
  }
  if (digits < 3) return "";
  const std::string phone = TChamaDB::NormalizePhone(text);
  return phone[0] == '0' ? "254" + phone.substr(1) : phone;
}

void BindText(Statement& q, const char* name, const std::string& value) {
  if (value.empty())
    q.BindNull(name);
  else
    q.Bind(name, value);
}

void BindContains(Statement& q, const char* name, const std::string& text) {
  BindText(q, name, text.empty() ? text : ContainsPattern(text));
}

// An inclusive date range, either end open when empty.
void BindDates(Statement& q, const std::string& from, const std::string& to) {
  BindText(q, ":from", SearchText(from));
  BindText(q, ":to", SearchText(to));
}

void BindId(Statement& q, const char* name, const std::optional<int64_t>& id) {
  if (id)
    q.Bind(name, *id);
  else
    q.BindNull(name);
}

}  // namespace

TRowCursor TChamaDB::OpenPage(const TPageSql& sql, const BindStep& bindFilter,
                              const TListPage& page, int64_t& total,
                              const BindStep& bindPageOnly) {
  {
    Statement count = conn_.Prepare(sql.count);
    bindFilter(count);
    OpenRead(count);
    total = count.Int("cnt");
  }  // the count's result set is freed before the page opens
  // Rows [offset, end) counted from the front are rows [total - end, total - offset) counted
  // from the back; the request lock keeps the total the same between the two statements.
  const char* pageSql = sql.page;
  TListPage read = page;
  if (sql.pageFromEnd && page.offset > total / 2 && page.offset < total) {
    const int64_t end = std::min(total, page.offset + page.limit);
    pageSql = sql.pageFromEnd;
    read.offset = total - end;
    read.limit = end - page.offset;
  }
  Statement rows = conn_.Prepare(pageSql);
  bindFilter(rows);
  if (bindPageOnly) bindPageOnly(rows);
  rows.Bind(":lim", read.limit).Bind(":off", read.offset);
  return OpenRows(std::move(rows));
}

TRowCursor TChamaDB::ListReceipts(const TReceiptFilter& f, const TListPage& page,
                                  int64_t& total) {
  return OpenPage({kReceiptCount, kReceiptPage, kReceiptPageFromEnd},
      [&](Statement& q) {
        BindId(q, ":mid", f.memberId);
        BindText(q, ":rno", SearchText(f.receiptNo));
        BindText(q, ":code", SearchText(f.refCode));
        BindDates(q, f.fromDate, f.toDate);
        BindContains(q, ":pat", SearchText(f.text));
      },
      page, total);
}

TRowCursor TChamaDB::ListLoans(const TLoanFilter& f, std::string_view selfLabel,
                               const TListPage& page, int64_t& total) {
  return OpenPage({kLoanCount, kLoanPage},
      [&](Statement& q) {
        BindId(q, ":mid", f.memberId);
        BindText(q, ":st", SearchText(f.status));
        BindContains(q, ":pat", SearchText(f.text));
      },
      page, total, [&](Statement& q) { q.Bind(":self", selfLabel); });
}

TRowCursor TChamaDB::ListMeetingEntries(const TMeetingEntryFilter& f, const TListPage& page,
                                        int64_t& total) {
  return OpenPage({kMeetingCount, kMeetingPage},
      [&](Statement& q) {
        BindId(q, ":mid", f.memberId);
        BindDates(q, f.fromDate, f.toDate);
        BindContains(q, ":pat", SearchText(f.text));
      },
      page, total);
}

TRowCursor TChamaDB::ListMerryRounds(const TMerryRoundFilter& f, const TListPage& page,
                                     int64_t& total) {
  return OpenPage({kMerryCount, kMerryPage},
      [&](Statement& q) {
        BindId(q, ":mid", f.memberId);
        BindText(q, ":cy", SearchText(f.cycleName));
        BindText(q, ":st", SearchText(f.status));
        BindContains(q, ":pat", SearchText(f.text));
      },
      page, total);
}

TRowCursor TChamaDB::ListMembers(const TMemberFilter& f, const TListPage& page, int64_t& total) {
  const std::string text = SearchText(f.text);
  const std::string memberNo = text.empty() ? "" : NormalizeMemberNo(text);
  const std::string phone = text.empty() ? "" : PhoneDigits(text);
  return OpenPage(
      f.order == TMemberFilter::Order::kShares
          ? TPageSql{kMemberCount, kMembersByShares, kMembersBySharesFromEnd}
          : TPageSql{kMemberCount, kMembersByNumber},
      [&](Statement& q) {
        BindId(q, ":id", f.id);
        if (f.standing == TMemberFilter::Standing::kAll)
          q.BindNull(":left");
        else
          q.Bind(":left", int64_t{f.standing == TMemberFilter::Standing::kLeft ? 1 : 0});
        BindContains(q, ":pat", text);
        BindContains(q, ":mno", memberNo);
        BindContains(q, ":phone", phone);
      },
      page, total);
}

TRowCursor TChamaDB::ListUnmatched(const TUnmatchedFilter& f, const TListPage& page,
                                   int64_t& total) {
  return OpenPage({kUnmatchedCount, kUnmatchedPage},
      [&](Statement& q) {
        BindText(q, ":st", SearchText(f.status));
        BindContains(q, ":pat", SearchText(f.text));
      },
      page, total);
}

TRowCursor TChamaDB::ListMemberAdjustments(std::optional<int64_t> memberId, const TListPage& page,
                                           int64_t& total) {
  return OpenPage({kAdjustmentCount, kAdjustmentPage},
      [&](Statement& q) { BindId(q, ":mid", memberId); }, page, total);
}

TRowCursor TChamaDB::ListMoneyEntries(const TMoneyEntryFilter& f, const TListPage& page,
                                      int64_t& total) {
  return OpenPage({kMoneyCount, kMoneyPage},
      [&](Statement& q) {
        BindText(q, ":kind", SearchText(f.kind));
        BindId(q, ":acc", f.accountId);
        BindDates(q, f.fromDate, f.toDate);
      },
      page, total);
}
