// Internal to the ledger store: whether a member has left the group. A member who left stays on
// the register and in every history, but takes part in nothing new: no loan as borrower or
// guarantor, no merry-go-round turn, no receipt.
#pragma once

#include <cstdint>
#include <string>

class TChamaDB;

namespace tandaro::ledger {

// "<name> (<number>) left the group on <date>." for a member who has left, followed by `then`
// when it is given; "" for a member still in the group (or no member at all).
std::string LeftGroupRefusal(TChamaDB& db, int64_t memberId, const std::string& then = "");

}  // namespace tandaro::ledger
