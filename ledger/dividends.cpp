// The AGM share-out in whole cents (dividend_allocation.h) and the store's reading of it.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "ledger/dividend_allocation.h"
#include "ledger/udb.h"

namespace tandaro::ledger {

// Works in whole cents held as doubles. Three equal holdings sharing 100.00 have an exact part of
// 3333.33 cents each. The floors give 3333 each, 9999 in all, and the one cent left over goes to
// the first holding, which ends on 3334.
std::vector<int64_t> AllocateDividendCents(std::span<const double> holdings, double totalShares,
                                           double distributableKes) {
  std::vector<int64_t> cents(holdings.size(), 0);
  // Written as a negation so that a NaN total also ends here, before it can be used as a divisor.
  if (!(totalShares > 0.01) || !std::isfinite(distributableKes)) return cents;
  const double poolCents = std::round(distributableKes * 100);
  std::vector<double> remainder(holdings.size(), 0);
  double given = 0;
  for (size_t i = 0; i < holdings.size(); ++i) {
    const double exact = holdings[i] / totalShares * poolCents;
    const double whole = std::floor(exact);
    cents[i] = static_cast<int64_t>(whole);
    remainder[i] = exact - whole;
    given += whole;
  }
  std::vector<size_t> order(holdings.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The sort must be stable: on equal remainders the earlier holding stays in front and gets the
  // spare cent.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return remainder[a] > remainder[b]; });
  // The cents the floors left over: fewer than one per member, whatever the binary error.
  const double left = std::clamp(poolCents - given, 0.0, static_cast<double>(holdings.size()));
  // The clamp to the number of holdings keeps order[k] inside the list.
  for (size_t k = 0; k < static_cast<size_t>(left); ++k) ++cents[order[k]];
  return cents;
}

}  // namespace tandaro::ledger

// Holdings and ids are gathered in step from one cursor, so cents[i] belongs to ids[i]. The
// cursor's order also settles ties between equal remainders.
void TChamaDB::AllocateDividends(const TChamaSummary& totals, TMemberAmounts& allocation) {
  allocation = TMemberAmounts{};
  std::vector<int64_t> ids;
  std::vector<double> holdings;
  for (TRowCursor row = MembersByShares(); !row.Eof(); row.Next()) {
    ids.push_back(row.Int("id"));
    holdings.push_back(row.Float("shares_kes"));
  }
  const std::vector<int64_t> cents = tandaro::ledger::AllocateDividendCents(
      holdings, totals.totalSharesKES, totals.dividendDistributableKES);
  for (size_t i = 0; i < ids.size(); ++i)
    allocation.Set(ids[i], static_cast<double>(cents[i]) / 100);
}
