// The staff-access document: roles, users, the switches and the audit log, kept whole in
// data/orvane_rbac.json. These are the rules that read it — finding users and roles, deciding a
// permission, cleaning a user for an answer, appending to the audit log — as plain functions
// over the parsed document, so the sign-in requests and the request gate share one reading.
#pragma once

#include <iterator>
#include <string>
#include <string_view>

#include "suite/core/data_files.h"

namespace tandaro::suite::access {

// The action flags, in the order a role or user writes them. "canRecordExpenses" came later:
// a built-in role stored without it has the built-in role's default.
inline constexpr const char* kActionFlags[] = {
    "canCreate", "canEdit", "canDelete", "canExport", "canPrint",
    "canViewFinancials", "canManageSettings", "canManageUsers", "canRecordExpenses"};
inline constexpr size_t kActionFlagCount = std::size(kActionFlags);

// The document a fresh installation uses: Staff Access off, the five built-in roles and the
// owner "usr-admin" without a PIN, created at `now` ("yyyy-mm-dd hh:nn:ss").
TOrderedJson DefaultRbacDocument(const std::string& now);

// A boolean member of an object, the default when it is missing or not a boolean.
bool Flag(const TOrderedJson& object, const char* name, bool fallback);
// A string member trimmed; "" when it is missing or not a string.
std::string TrimmedText(const TOrderedJson& object, const char* name);

// A boolean member that decides access: `missing` when it is absent, and `malformed` when it is
// there with another kind (a damaged or hand-edited file), chosen by the caller as the reading
// that grants less, so a damaged value never opens more than the file plainly allows.
bool AccessFlag(const TOrderedJson& object, const char* name, bool missing, bool malformed);

// Whether Staff Access is on ("enabled", default false; any other kind reads as on).
inline bool IsEnabled(const TOrderedJson& document) {
  return AccessFlag(document, "enabled", false, true);
}
// Whether a user may act ("active", default true; any other kind reads as suspended).
inline bool IsActive(const TOrderedJson& user) { return AccessFlag(user, "active", true, false); }

// The user's PIN hash trimmed, "" when the user has no PIN. A "pinHash" of another kind gives
// "!", which no PIN hashes to, so the account cannot sign in without a PIN.
std::string StoredPinHash(const TOrderedJson& user);

// The first user object whose "id" or "username" equals the trimmed key ignoring ASCII case;
// null for an empty key or no match.
const TOrderedJson* FindUser(const TOrderedJson& document, std::string_view key);
// The first role object whose "id" equals the trimmed id ignoring ASCII case; null when none.
const TOrderedJson* FindRole(const TOrderedJson& document, std::string_view id);

// Whether the user may do what the action flag names: never for a missing or inactive user;
// always for a full-access role or the role id "admin"; else the user's own flags when
// "useCustomPermissions" is set, else the role's (a flag a built-in role's stored actions lack
// reads as that role's default). A "useCustomPermissions" of another kind
// allows only what the user's own flags allow.
bool HasPermission(const TOrderedJson& document, const TOrderedJson* user, const char* flag);

// Whether the user's screens include the ledger view (a name such as "members"): always for a
// full-access user; else by the "allowedViews" of the user (with custom permissions) or the
// role, where "*" opens every view and a preset of the built-in roles opens its screens.
bool SeesLedgerView(const TOrderedJson& document, const TOrderedJson* user,
                    std::string_view view);

// A copy of the user for an answer: "pinHash" and "pin" removed, "hasPin" added.
TOrderedJson CleanUser(const TOrderedJson& user);

// Puts {"ts","actor","event"} first in "auditLog" ("System" for an empty actor), with
// "address" (the peer's address) after them when one is given, and drops the oldest entries
// beyond 100. It also counts the entry in the document's kNewAuditEntries member, which the save
// takes off again to append those entries to the audit file: the member is never written.
void AppendAuditEntry(TOrderedJson& document, std::string_view actor, const std::string& event,
                      const std::string& address = "");
inline constexpr size_t kAuditLogCap = 100;
inline constexpr const char* kNewAuditEntries = "_newAuditEntries";

}  // namespace tandaro::suite::access
