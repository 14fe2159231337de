// What each route of the program needs from the caller, as data: the action right a signed-in
// user must hold for it (the request gate reads this, never the words of a path) and whether team
// sync may replay it. Team sync replays only the ledger's own recording routes; corrections,
// settings, deletions and every framework route are closed to it whatever Staff Access says.
#pragma once

#include <string_view>

namespace tandaro::suite::access {

// The refusal of an action team sync may not replay.
inline constexpr const char* kNotReplayableMessage =
    "Team sync may only record receipts, new members, loans, meeting entries, merry-go-round "
    "turns and M-Pesa assignments.";

// The right a route needs from a signed-in user.
enum class TRouteNeed {
  kNothing,   // a read, or a request that only checks or shows something
  kTotals,    // a read made of the group's totals: "canViewFinancials"
  kRecord,    // records something new: "canCreate" or "canEdit"
  kMoneyOut,  // records money the group pays out: "canRecordExpenses"
  kEdit,      // corrects or changes what is recorded: "canEdit"
  kDelete,    // "canDelete"
  kExport,    // takes data away: "canExport" or "canManageSettings"
  kSettings,  // changes settings, keys or the books as a whole: "canManageSettings"
};

struct TRouteRule {
  std::string_view method;
  std::string_view path;
  TRouteNeed need;
  bool replayable;  // team sync may replay it
};

// The rule of the route (method and path compared exactly); null for a route the program does
// not have.
const TRouteRule* FindRouteRule(std::string_view method, std::string_view path);

// What a route needs: its rule's need; kSettings for a route the program does not have (only an
// owner learns that nothing is there).
TRouteNeed NeedOf(std::string_view method, std::string_view path);

// Whether team sync may replay the request: only routes whose rule says so.
bool IsReplayable(std::string_view method, std::string_view path);

}  // namespace tandaro::suite::access
