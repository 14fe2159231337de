/*
 * Builds the default staff-access document and answers questions about a loaded one: whom a key
 * names, what a user may do and which ledger views are open. HasPermission and SeesLedgerView take
 * the same path: an active user, then full access, then either the user's own grants or those of
 * the role. The readers check a member's kind before using it, so a hand-edited file leads to a
 * fallback instead of an exception. FindUser and FindRole return pointers into the caller's
 * document, which hold only until that document is changed.
 */
#include "suite/access/rbac_document.h"

#include <algorithm>

#include "base/text_util.h"
#include "platform/clock.h"

namespace tandaro::suite::access {
namespace {

// A built-in role as data: its texts, screens and the flags in kActionFlags order.
struct TBuiltInRole {
  const char* id;
  const char* name;
  const char* description;
  bool fullAccess;
  // Entries are view names, "*" for every view, or a preset key that ViewPresets spells out.
  std::vector<const char*> views;
  std::vector<const char*> suiteTabs;
  // Matched to kActionFlags by position only. A new flag belongs at the end, with a value added to
  // every row; a row left short reads as false for it.
  bool actions[kActionFlagCount];
};

// Built on the first call and shared afterwards. "admin" must stay first, because
// DefaultRbacDocument takes the owner's flags from the front.
const std::vector<TBuiltInRole>& BuiltInRoles() {
  static const std::vector<TBuiltInRole> roles = {
      {"admin", "Owner / Administrator",
       "Full unrestricted access to every screen, financial report, user management, backups & "
       "settings.",
       true, {"*"}, {"*"}, {true, true, true, true, true, true, true, true, true}},
      {"manager", "Branch / Shift Manager",
       "Operational oversight, daily reports, stock & staff workflows; cannot delete backups or "
       "manage admin accounts.",
       false, {"*"}, {"customers", "hardware", "backups", "updates", "support", "about"},
       {true, true, false, true, true, true, false, false, true}},
      {"cashier", "Cashier / Front Desk",
       "Counter operations, sales, collections, check-ins & receipts. Hides financial reports, "
       "payouts & settings.",
       false, {"__preset_frontdesk__"}, {"customers", "hardware"},
       {true, false, false, false, true, false, false, false, false}},
      {"accountant", "Accountant / Auditor",
       "Financial oversight, reconciliation, reports & exports. Cannot alter system settings or "
       "delete records.",
       false, {"__preset_finance__"}, {"customers", "backups", "about"},
       {false, false, false, true, true, true, false, false, true}},
      {"viewer", "Read-Only Viewer",
       "Inspect assigned screens only. All create, edit, delete, refund & settings actions are "
       "blocked.",
       false, {"0"}, {}, {false, false, false, false, true, false, false, false, false}},
  };
  return roles;
}

TOrderedJson TextArray(const std::vector<const char*>& items) {
  // Starts as an explicit array so that an empty list, such as the viewer's suite tabs, is stored
  // as [] and not as null.
  TOrderedJson array = TOrderedJson::array();
  for (const char* item : items) array.push_back(item);
  return array;
}

TOrderedJson Actions(const bool (&flags)[kActionFlagCount]) {
  TOrderedJson actions = TOrderedJson::object();
  for (size_t i = 0; i < kActionFlagCount; ++i) actions[kActionFlags[i]] = flags[i];
  return actions;
}

// What a role stored without the flag allows: the built-in role's default for the flag that came
// later than the stored files; false for every other flag and for any other role.
bool BuiltInDefault(const std::string& roleId, const char* flag) {
  // A stored "manager" role without canRecordExpenses gets true from its row and a "cashier" gets
  // false; a role with an id of its own gets false, and so does a missing canEdit in any role.
  if (std::string_view(flag) != "canRecordExpenses") return false;
  for (const TBuiltInRole& role : BuiltInRoles()) {
    if (!tandaro::text::EqualsIgnoreCaseAscii(role.id, roleId)) continue;
    for (size_t i = 0; i < kActionFlagCount; ++i)
      if (std::string_view(kActionFlags[i]) == flag) return role.actions[i];
  }
  return false;
}

bool IsObject(const TOrderedJson* value) { return value && value->is_object(); }

// The first object element of the array member whose text member equals the trimmed key.
const TOrderedJson* FindIn(const TOrderedJson& document, const char* list,
                           std::string_view key, std::initializer_list<const char*> members) {
  const std::string wanted = tandaro::text::Trim(key);
  // A blank key must not match an element whose own id is stored as empty text.
  if (wanted.empty() || !document.is_object()) return nullptr;
  const auto found = document.find(list);
  if (found == document.end() || !found->is_array()) return nullptr;
  for (const TOrderedJson& item : *found) {
    if (!item.is_object()) continue;
    // Both members are tried on one element before the next, so list order decides: a username
    // match in an earlier user wins over an id match in a later one.
    for (const char* member : members) {
      const auto value = item.find(member);
      if (value != item.end() && value->is_string() &&
          tandaro::text::EqualsIgnoreCaseAscii(value->get_ref<const std::string&>(), wanted))
        return &item;
    }
  }
  return nullptr;
}

}  // namespace

TOrderedJson DefaultRbacDocument(const std::string& now) {
  TOrderedJson roles = TOrderedJson::array();
  for (const TBuiltInRole& role : BuiltInRoles()) {
    roles.push_back({{"id", role.id},
                     {"name", role.name},
                     {"description", role.description},
                     {"isSystem", true},
                     {"fullAccess", role.fullAccess},
                     {"allowedViews", TextArray(role.views)},
                     {"allowedSuiteTabs", TextArray(role.suiteTabs)},
                     {"actions", Actions(role.actions)}});
  }
  // The owner's own flags are the owner role's: everything.
  const bool (&all)[kActionFlagCount] = BuiltInRoles().front().actions;
  TOrderedJson owner = {{"id", "usr-admin"},
                        {"name", "Admin / Owner"},
                        {"username", "admin"},
                        {"roleId", "admin"},
                        {"pinHash", ""},
                        {"active", true},
                        {"useCustomPermissions", false},
                        {"allowedViews", TextArray({"*"})},
                        {"allowedSuiteTabs", TextArray({"*"})},
                        {"actions", Actions(all)},
                        {"createdAt", now}};
  TOrderedJson document = TOrderedJson::object();
  document["enabled"] = false;
  document["requireLoginOnStart"] = false;
  document["autoLockMinutes"] = 0;
  document["roles"] = std::move(roles);
  document["users"] = TOrderedJson::array({std::move(owner)});
  document["auditLog"] = TOrderedJson::array();
  return document;
}

bool Flag(const TOrderedJson& object, const char* name, bool fallback) {
  if (!object.is_object()) return fallback;
  const auto found = object.find(name);
  return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

bool AccessFlag(const TOrderedJson& object, const char* name, bool missing, bool malformed) {
  // Something that is not an object counts as missing, not as malformed. For IsActive, an absent
  // "active" gives true while "active": "yes" gives false.
  if (!object.is_object()) return missing;
  const auto found = object.find(name);
  if (found == object.end()) return missing;
  return found->is_boolean() ? found->get<bool>() : malformed;
}

std::string StoredPinHash(const TOrderedJson& user) {
  if (user.is_object()) {
    const auto found = user.find("pinHash");
    // Even null or a number lands here. The text is not empty, so CleanUser reports a PIN and a
    // sign-in has to pass the hash comparison.
    if (found != user.end() && !found->is_string()) return "!";
  }
  return TrimmedText(user, "pinHash");
}

std::string TrimmedText(const TOrderedJson& object, const char* name) {
  if (!object.is_object()) return {};
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return {};
  return tandaro::text::Trim(found->get_ref<const std::string&>());
}

const TOrderedJson* FindUser(const TOrderedJson& document, std::string_view key) {
  return FindIn(document, "users", key, {"id", "username"});
}

const TOrderedJson* FindRole(const TOrderedJson& document, std::string_view id) {
  return FindIn(document, "roles", id, {"id"});
}

namespace {

// An active user whose role has full access or whose role id is "admin".
bool HasFullAccess(const TOrderedJson& document, const TOrderedJson& user) {
  // The role id is tested on the user as well as on the role found, so an "admin" user keeps full
  // access even if that role was removed from the document or lost its fullAccess flag. Whether
  // the user is active is not looked at here; callers test it first.
  const std::string roleId = TrimmedText(user, "roleId");
  const TOrderedJson* role = FindRole(document, roleId);
  return (role && Flag(*role, "fullAccess", false)) ||
         tandaro::text::EqualsIgnoreCaseAscii(roleId, "admin");
}

// The ledger screens behind the view presets of the built-in roles.
const std::vector<std::pair<std::string_view, std::vector<std::string_view>>>& ViewPresets() {
  static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> presets = {
      {"__preset_frontdesk__",
       {"dashboard", "members", "receipts", "mpesa", "merry", "meetings", "money"}},
      {"__preset_finance__",
       {"dashboard", "members", "loans", "receipts", "mpesa", "money", "reports"}},
      {"0", {"dashboard"}},
  };
  return presets;
}

// Whether one entry of an "allowedViews" list opens the view.
bool EntryOpens(std::string_view entry, std::string_view view) {
  // The entry "__preset_finance__" opens "loans", for example, while "__preset_frontdesk__" does
  // not.
  if (entry == "*" || entry == view) return true;
  for (const auto& [preset, views] : ViewPresets())
    if (entry == preset) return std::find(views.begin(), views.end(), view) != views.end();
  return false;
}

}  // namespace

bool HasPermission(const TOrderedJson& document, const TOrderedJson* user, const char* flag) {
  if (!document.is_object() || !IsObject(user) || !IsActive(*user)) return false;
  if (HasFullAccess(document, *user)) return true;
  const TOrderedJson* role = FindRole(document, TrimmedText(*user, "roleId"));
  const auto ownActions = user->find("actions");
  const auto custom = user->find("useCustomPermissions");
  const bool damagedChoice = custom != user->end() && !custom->is_boolean();
  // With "useCustomPermissions": "yes" and actions {"canEdit": true}, canEdit is allowed and
  // canPrint is not. A true value without an actions object falls through to the role's flags, but
  // a damaged one stops at the next test and allows nothing.
  if ((damagedChoice || Flag(*user, "useCustomPermissions", false)) &&
      ownActions != user->end() && ownActions->is_object())
    return Flag(*ownActions, flag, false);
  if (!role || damagedChoice) return false;
  const auto roleActions = role->find("actions");
  // The built-in default applies only to a flag absent from the actions object. A role with no
  // such object at all allows nothing, and a flag of another kind reads as false.
  return roleActions != role->end() && roleActions->is_object() &&
         AccessFlag(*roleActions, flag, BuiltInDefault(TrimmedText(*role, "id"), flag), false);
}

bool SeesLedgerView(const TOrderedJson& document, const TOrderedJson* user,
                    std::string_view view) {
  if (!document.is_object() || !IsObject(user) || !IsActive(*user)) return false;
  if (HasFullAccess(document, *user)) return true;
  // A damaged choice reads as the user's own lists, as for the action flags.
  const TOrderedJson* grants = AccessFlag(*user, "useCustomPermissions", false, true)
                                   ? user
                                   : FindRole(document, TrimmedText(*user, "roleId"));
  if (!grants) return false;
  const auto views = grants->find("allowedViews");
  // There is no way back to the role here: a user with custom permissions but no "allowedViews"
  // array sees no view.
  if (views == grants->end() || !views->is_array()) return false;
  return std::any_of(views->begin(), views->end(), [&](const TOrderedJson& entry) {
    // Only text entries count, so the number 0 does not act as the preset "0".
    return entry.is_string() && EntryOpens(entry.get_ref<const std::string&>(), view);
  });
}

TOrderedJson CleanUser(const TOrderedJson& user) {
  TOrderedJson copy = user;
  const bool hasPin = !StoredPinHash(user).empty();
  // All other members pass through unchanged, so a new member that must not leave the server needs
  // its own erase here.
  copy.erase("pinHash");
  copy.erase("pin");
  copy["hasPin"] = hasPin;
  return copy;
}

void AppendAuditEntry(TOrderedJson& document, std::string_view actor, const std::string& event,
                      const std::string& address) {
  if (!document.is_object()) return;
  TOrderedJson& log = document["auditLog"];
  if (!log.is_array()) log = TOrderedJson::array();
  const std::string who = tandaro::text::Trim(actor);
  TOrderedJson entry = {{"ts", tandaro::clock::NowText("%Y-%m-%d %H:%M:%S")},
                        {"actor", who.empty() ? "System" : who},
                        {"event", event}};
  if (!address.empty()) entry["address"] = address;
  // Newest first means the oldest are at the end. The loop below also shortens a log that was
  // already too long: 130 stored entries become 131 and lose 31.
  log.insert(log.begin(), std::move(entry));
  while (log.size() > kAuditLogCap) log.erase(log.size() - 1);
  // Adding this member can move the document's other members in memory, so `log`, and any pointer
  // a caller got from FindUser, must not be used after it.
  TOrderedJson& pending = document[kNewAuditEntries];
  // Two appends before one save give 2. The first value has to be unsigned, because a plain int 1
  // would fail the test next time and the count would stay at 1.
  pending = pending.is_number_unsigned() ? pending.get<size_t>() + 1 : size_t{1};
}

}  // namespace tandaro::suite::access
