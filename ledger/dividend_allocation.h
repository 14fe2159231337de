// The AGM share-out in whole cents. Each member's exact part of the distributable pool (their
// share weight times the pool) is rounded so that the parts add up to the pool to the cent:
// every member gets the whole cents of their exact part, and the cents left over go one each to
// the members with the largest remainders (equal remainders in the order of the share-out list,
// largest shareholding first). The report, its exported file and the state document all read
// their payouts from here, so the column always adds up to the total shown.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tandaro::ledger {

// Each holding's payout in cents, in the order given. totalShares is the group's holding (the
// weights' denominator); with none (not above a cent) every payout is 0.
std::vector<int64_t> AllocateDividendCents(std::span<const double> holdings, double totalShares,
                                           double distributableKes);

}  // namespace tandaro::ledger
