// What members owe under the contribution schedules: one member's dues with what was paid
// against each, the arrears list and the group's arrears. Every read works the dues out afresh
// (ledger/dues_book.h) from the schedules and from what each member's receipts paid to each
// fund: all their receipts, whenever they were recorded; a reversed receipt and its reversal
// cancel out, so it pays nothing.
#include <algorithm>
#include <cmath>

#include "ledger/dues_book.h"
#include "ledger/udb.h"
#include "platform/clock.h"

using tandaro::ledger::kScheduleFunds;
using tandaro::ledger::TDuesBook;
using tandaro::ledger::TDuesMember;
using tandaro::ledger::TFundCents;

namespace {

// Every member with the day they joined, the day they left ("" while in the group) and the
// sums their receipts paid to each fund (in kScheduleFunds' order); one member when memberId
// is above 0.
const char* const kMembersPaidSql =
    "SELECT m.id AS id, m.member_no AS member_no, m.full_name AS full_name, m.joined_at AS "
    "joined_at, COALESCE(d.left_on, '') AS left_on, COALESCE(p.shares, 0) AS shares, "
    "COALESCE(p.welfare, 0) AS welfare FROM members m LEFT JOIN member_departures d ON "
    "d.member_id = m.id LEFT JOIN (SELECT member_id, SUM(shares_paid_kes) AS shares, "
    "SUM(welfare_paid_kes) AS welfare FROM member_receipts WHERE :one = 0 OR member_id = :one "
    "GROUP BY member_id) p ON p.member_id = m.id WHERE :one = 0 OR m.id = :one;";

TFundCents PaidCents(const tandaro::sql::Statement& row) {
  return {std::llround(row.Float("shares") * 100.0), std::llround(row.Float("welfare") * 100.0)};
}

TDuesMember AsDuesMember(const tandaro::sql::Statement& row) {
  return {row.Int("id"), row.TextView("joined_at").substr(0, 10), row.TextView("left_on")};
}

}  // namespace

TDuesBook TChamaDB::ReadDuesBook() {
  return TDuesBook(Schedules(), ScheduleExcusals(), tandaro::clock::NowText("%Y-%m-%d"));
}

bool TChamaDB::MemberDues(int64_t memberId, TMemberDues& dues) {
  dues = {};
  if (memberId <= 0) return false;
  const TDuesBook book = ReadDuesBook();
  auto q = conn_.Prepare(kMembersPaidSql);
  q.Bind(":one", memberId);
  OpenRead(q);
  if (q.Eof()) return false;
  dues = book.Dues(AsDuesMember(q), PaidCents(q));
  return true;
}

std::vector<TMemberArrears> TChamaDB::ArrearsList(TArrearsOrder order, const TListPage& page,
                                                  int64_t& total, TArrearsTotals& totals) {
  totals = {};
  std::vector<TMemberArrears> owing;
  const TDuesBook book = ReadDuesBook();
  auto q = conn_.Prepare(kMembersPaidSql);
  q.Bind(":one", int64_t{0});
  for (OpenRead(q); !q.Eof(); q.Next()) {
    TMemberArrears row;
    for (const TFundStanding& fund : book.Standings(AsDuesMember(q), PaidCents(q))) {
      row.arrears_kes += fund.arrears_kes;
      row.prepaid_kes += fund.prepaid_kes;
      if (!fund.oldest_unpaid.empty() &&
          (row.oldest_unpaid.empty() || fund.oldest_unpaid < row.oldest_unpaid))
        row.oldest_unpaid = fund.oldest_unpaid;
    }
    if (row.oldest_unpaid.empty()) continue;
    row.member_id = q.Int("id");
    row.member_no = q.Text("member_no");
    row.full_name = q.Text("full_name");
    totals.arrears_kes += row.arrears_kes;
    ++totals.members_in_arrears;
    owing.push_back(std::move(row));
  }
  total = static_cast<int64_t>(owing.size());
  totals.arrears_kes = std::round(totals.arrears_kes * 100) / 100;
  // Only the page is put in order: the rows before it are set apart, not sorted.
  const auto before = [order](const TMemberArrears& a, const TMemberArrears& b) {
    // In whole cents, so that amounts equal to the cent tie.
    const int64_t aCents = std::llround(a.arrears_kes * 100), bCents = std::llround(b.arrears_kes * 100);
    if (order == TArrearsOrder::kAmount && aCents != bCents) return aCents > bCents;
    if (order == TArrearsOrder::kAge && a.oldest_unpaid != b.oldest_unpaid)
      return a.oldest_unpaid < b.oldest_unpaid;
    return a.member_no < b.member_no;
  };
  const TPageSpan span = PageSpan(page, owing.size());
  const auto first = owing.begin() + static_cast<std::ptrdiff_t>(span.first);
  const auto last = owing.begin() + static_cast<std::ptrdiff_t>(span.last);
  std::nth_element(owing.begin(), first, owing.end(), before);
  std::partial_sort(first, last, owing.end(), before);
  return {first, last};
}

TArrearsTotals TChamaDB::ArrearsTotals() {
  TArrearsTotals totals;
  int64_t ignored = 0;
  ArrearsList(TArrearsOrder::kAmount, {0, 0}, ignored, totals);
  return totals;
}
