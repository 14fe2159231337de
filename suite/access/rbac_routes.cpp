// The five staff-access requests: the configuration, sign-in, sign-out, saving users and roles,
// and audit entries from the user interface. Each loads the document, changes it and saves it
// under the manager lock; the slow PIN hash of a sign-in is computed outside the lock, so one
// sign-in does not hold up every other request at the gate.
#include <chrono>

#include "base/text_util.h"
#include "http/senders.h"
#include "suite/access/credentials.h"
#include "suite/access/rbac_document.h"
#include "suite/access/rbac_store.h"

using namespace tandaro::suite;
using namespace tandaro::suite::access;

namespace {

// The request body as an ordered object, so users and roles keep the member order they were
// sent in; {} when it is missing or not an object.
TOrderedJson OrderedBody(const std::string& body) {
  // With exceptions off, text that does not parse gives a discarded value, which is not an object
  // and so becomes {}.
  TOrderedJson parsed = TOrderedJson::parse(body, nullptr, /*allow_exceptions=*/false);
  return parsed.is_object() ? parsed : TOrderedJson::object();
}

// A text member trimmed; numbers count too, as a PIN may arrive as one.
std::string MemberText(const TOrderedJson& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return {};
  if (found->is_string()) return tandaro::text::Trim(found->get_ref<const std::string&>());
  // The number 1234 becomes "1234"; a fraction such as 12.5 counts as missing.
  if (found->is_number_integer()) return found->dump();
  return {};
}

// Returns a copy, so a pointer to one of its elements does not point into the document it came
// from.
TOrderedJson ArrayOr(const TOrderedJson& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_array() ? *found : TOrderedJson::array();
}

std::string NameOr(const TOrderedJson* user, const std::string& fallback) {
  if (!user) return fallback;
  const std::string name = TrimmedText(*user, "name");
  return name.empty() ? fallback : name;
}

void SendOrdered(const TOrderedJson& answer, int status, THttpResponse& response) {
  // By default dump throws on text that is not valid UTF-8, and names come from users and a file;
  // replace puts a substitute character there and still sends the answer.
  tandaro::http::SendJson(answer.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace),
                          status, response);
}

void SendError(const char* message, int status, THttpResponse& response) {
  SendOrdered({{"ok", false}, {"error", message}}, status, response);
}

// The 5 minutes repeat TPinThrottle::kLockTime as text; change both together.
constexpr const char* kTooManyPins = "Too many incorrect PINs. Wait 5 minutes and try again.";

// The configuration answer for the token. A network peer without a session gets no audit log.
TOrderedJson ConfigAnswer(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                          const TOrderedJson& document, const std::string& token,
                          bool fromLoopback) {
  const TOrderedJson* current = SessionUser(manager, held, document, token);
  const bool enabled = IsEnabled(document);
  TOrderedJson users = TOrderedJson::array();
  for (const TOrderedJson& user : ArrayOr(document, "users"))
    if (user.is_object()) users.push_back(CleanUser(user));
  const TOrderedJson* shown = current;
  // With Staff Access off nobody has to sign in, so the owner is shown as the current user.
  if (!shown && !enabled) shown = FindUser(document, "usr-admin");
  const auto lockMinutes = document.find("autoLockMinutes");

  // Picks its members one by one, so the document's internal ones, such as kNewAuditEntries, do
  // not reach the client.
  TOrderedJson answer = TOrderedJson::object();
  answer["ok"] = true;
  answer["enabled"] = enabled;
  answer["requireLoginOnStart"] = Flag(document, "requireLoginOnStart", false);
  answer["autoLockMinutes"] =
      lockMinutes != document.end() && lockMinutes->is_number_integer() ? *lockMinutes
                                                                        : TOrderedJson(0);
  answer["roles"] = ArrayOr(document, "roles");
  answer["users"] = std::move(users);
  answer["currentUser"] = shown ? CleanUser(*shown) : TOrderedJson(nullptr);
  // Tests `current` and not `shown`: the owner put in while Staff Access is off does not open the
  // log to a network peer.
  answer["auditLog"] =
      fromLoopback || current ? ArrayOr(document, "auditLog") : TOrderedJson::array();
  if (!token.empty()) answer["token"] = token;
  return answer;
}

// Milliseconds since the system started, for new user ids.
long long TickCount() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void TOrvaneManager::HandleRbacConfig(const THttpRequest& request, const TJson&,
                                      THttpResponse& response) {
  // The first token that is not blank wins: the header, then "_orv_tok", then "token".
  std::string token = tandaro::text::Trim(request.Header(tandaro::http::kSessionHeader));
  if (token.empty()) token = tandaro::text::Trim(request.QueryValue("_orv_tok"));
  if (token.empty()) token = tandaro::text::Trim(request.QueryValue("token"));
  TLock held = Lock();
  const TOrderedJson document = LoadRbacDocument(*this, held);
  SendOrdered(ConfigAnswer(*this, held, document, token, request.fromLoopback), 200, response);
}

void TOrvaneManager::HandleRbacLogin(const THttpRequest& request, const TJson&,
                                     THttpResponse& response) {
  const TOrderedJson body = OrderedBody(request.body);
  // Either member may hold an id or a username, since FindUser compares the key with both.
  std::string key = MemberText(body, "userId");
  if (key.empty()) key = MemberText(body, "username");
  const std::string pin = MemberText(body, "pin");

  // The user's stored hash is read under the lock, the given PIN hashed outside it, and the
  // verdict taken under the lock again against the same stored hash; if the user or the hash
  // changed meanwhile, the check starts over.
  std::string checkedId, checkedHash, computed;
  // An account without a PIN finishes in the first pass. One with a PIN needs at least two: the
  // first computes the hash and continues, the next compares. Each pass loads the document again,
  // so suspending or removing the user in the meantime takes effect.
  for (;;) {
    TLock held = Lock();
    TOrderedJson document = LoadRbacDocument(*this, held);
    const TOrderedJson* user = FindUser(document, key);
    if (!user) return SendError("User account not found.", 404, response);
    if (!IsActive(*user))
      return SendError(
          "This staff account is currently suspended. Contact your administrator.", 403,
          response);
    const std::string id = TrimmedText(*user, "id");
    const std::string stored = StoredPinHash(*user);
    const std::string actor = NameOr(user, key);
    // Built from the stored id and not from what was typed, so tries by id and by username share
    // one count.
    const std::string throttleKey = TPinThrottle::Key(id, request.fromLoopback);
    TPinThrottle& throttle = State(held).pinThrottle;
    if (!stored.empty()) {
      // Asked in every pass, so a lock that other requests caused while this PIN was being hashed
      // refuses it too, even if it is correct. A refused try is not recorded and therefore does
      // not lengthen the lock.
      if (throttle.IsLocked(throttleKey)) {
        AppendAuditEntry(document, actor, "Sign-in refused after too many incorrect PINs",
                         request.peerAddress);
        SaveRbacDocument(*this, held, document);
        return SendError(kTooManyPins, 429, response);
      }
      // checkedHash starts empty and `stored` is not empty here, so the first pass always goes in.
      // The id is compared as well because it is part of what gets hashed.
      if (id != checkedId || stored != checkedHash) {
        checkedId = id;
        checkedHash = stored;
        // From here to the next pass nothing loaded in this one may be relied on; `id` and
        // `stored` are copies, and the next pass takes the lock again.
        held.unlock();
        computed = PinHash(AppSlug(), id, pin);
        continue;
      }
      if (!PinHashesEqual(computed, stored)) {
        AppendAuditEntry(document, actor, "Failed PIN sign-in attempt blocked",
                         request.peerAddress);
        SaveRbacDocument(*this, held, document);
        throttle.RecordWrongPin(throttleKey);
        return SendError("Incorrect PIN. Please try again.", 401, response);
      }
      // Reached only when the hashes match, so earlier slips do not add up with later ones.
      throttle.Clear(throttleKey);
    }
    const std::string token = MakeSession(*this, held, TrimmedText(*user, "id"));
    std::string role = TrimmedText(*user, "roleId");
    // Used only in the audit text; the user in the answer keeps the stored roleId.
    if (role.empty()) role = "staff";
    // Copied before the audit entry is added, because that can move the document's members and
    // leave `user` dangling. The actor and role texts were taken earlier for the same reason.
    const TOrderedJson cleaned = CleanUser(*user);
    AppendAuditEntry(document, actor, "Signed in (" + role + ")", request.peerAddress);
    SaveRbacDocument(*this, held, document);
    TOrderedJson answer = {{"ok", true}, {"token", token}, {"user", cleaned}};
    // Built after MakeSession, so the new token is already known when the current user is looked
    // up.
    answer["config"] = ConfigAnswer(*this, held, document, token, request.fromLoopback);
    return SendOrdered(answer, 200, response);
  }
}

void TOrvaneManager::HandleRbacLogout(const THttpRequest& request, const TJson&,
                                      THttpResponse& response) {
  const std::string token = MemberText(OrderedBody(request.body), "token");
  TLock held = Lock();
  TOrderedJson document = LoadRbacDocument(*this, held);
  if (const TOrderedJson* user = SessionUser(*this, held, document, token)) {
    // Copied out first, because appending to the document can leave `user` dangling.
    const std::string actor = NameOr(user, "Staff");
    AppendAuditEntry(document, actor, "Signed out / locked workstation");
    SaveRbacDocument(*this, held, document);
  }
  // Outside the test above, so a token that no longer leads to a user is removed too. It comes
  // last because SessionUser needs the session to find the name for the log.
  State(held).sessions.erase(token);
  SendOrdered({{"ok", true}}, 200, response);
}

void TOrvaneManager::HandleRbacAudit(const THttpRequest& request, const TJson&,
                                     THttpResponse& response) {
  const TOrderedJson body = OrderedBody(request.body);
  const std::string event = MemberText(body, "event");
  // An empty event still answers ok, but takes no lock and writes nothing.
  if (!event.empty()) {
    TLock held = Lock();
    // Refused before the load and the save, so this request does not write over a damaged file.
    if (RbacFileDamaged(*this, held)) return SendError(kRbacFileDamaged, 423, response);
    TOrderedJson document = LoadRbacDocument(*this, held);
    std::string actor = MemberText(body, "actor");
    // A name that was sent wins over the session's. With neither, AppendAuditEntry writes
    // "System".
    if (actor.empty()) {
      const TOrderedJson* user = SessionUser(*this, held, document, MemberText(body, "token"));
      if (user) actor = NameOr(user, "Staff");
    }
    AppendAuditEntry(document, actor, event);
    SaveRbacDocument(*this, held, document);
  }
  SendOrdered({{"ok", true}}, 200, response);
}

void TOrvaneManager::HandleRbacSave(const THttpRequest& request, const TJson&,
                                    THttpResponse& response) {
  const TOrderedJson body = OrderedBody(request.body);
  std::string token = MemberText(body, "token");
  const std::string adminPin = MemberText(body, "adminPin");
  // Held from the load to the save, so no other request under this lock can change the document
  // between `current` and the version that replaces it.
  TLock held = Lock();
  if (RbacFileDamaged(*this, held)) return SendError(kRbacFileDamaged, 423, response);
  const TOrderedJson current = LoadRbacDocument(*this, held);
  // Taken from the stored document, never from the body; a request that switches Staff Access off
  // still has to pass the check below.
  const bool wasEnabled = IsEnabled(current);

  // Who is saving: anyone while Staff Access is off, else a session with the right to manage
  // users, else the administrator whose PIN was given.
  const TOrderedJson* acting = SessionUser(*this, held, current, token);
  const bool allowed = !wasEnabled || HasPermission(current, acting, "canManageUsers");
  if (!allowed) {
    // A session user without the right must not be logged as the one who saved, nor pass the test
    // for a matching administrator below.
    acting = nullptr;
    bool throttled = false;
    if (!adminPin.empty()) {
      TPinThrottle& throttle = State(held).pinThrottle;
      // The PIN comes without a name, so each administrator is tried in turn. Misses are only
      // collected here and recorded if nobody matches: with three administrators and the PIN of
      // the third, the first two get no wrong PIN counted.
      std::vector<std::string> wrongFor;
      for (const TOrderedJson& user : ArrayOr(current, "users")) {
        const std::string stored = StoredPinHash(user);
        if (!user.is_object() || !IsActive(user) || stored.empty() ||
            !HasPermission(current, &user, "canManageUsers"))
          continue;
        const std::string id = TrimmedText(user, "id");
        const std::string throttleKey = TPinThrottle::Key(id, request.fromLoopback);
        // A locked account is passed over without hashing, so its correct PIN does not help until
        // the lock ends.
        if (throttle.IsLocked(throttleKey)) {
          throttled = true;
          continue;
        }
        if (PinHashesEqual(PinHash(AppSlug(), id, adminPin), stored)) {
          // Looked up again because the loop runs over a copy of the users that ends with it,
          // while `acting` is used until the end of the request.
          acting = FindUser(current, id);
          throttle.Clear(throttleKey);
          break;
        }
        wrongFor.push_back(throttleKey);
      }
      if (!acting)
        for (const std::string& throttleKey : wrongFor) throttle.RecordWrongPin(throttleKey);
      // Only when every administrator that could be tried is locked. With one locked and another
      // tried in vain, the answer is the 403 below.
      if (!acting && throttled && wrongFor.empty()) {
        // A copy of the stored document with just the audit entry added; nothing from the body is
        // saved.
        TOrderedJson document = current;
        AppendAuditEntry(document, "", "Admin PIN refused after too many incorrect PINs",
                         request.peerAddress);
        SaveRbacDocument(*this, held, document);
        return SendError(kTooManyPins, 429, response);
      }
    }
    if (!acting) {
      return SendOrdered({{"ok", false},
                          {"rbacDenied", true},
                          {"error",
                           "Administrator permission or Admin PIN is required to update users "
                           "and roles."}},
                         403, response);
    }
  }

  // Starts empty, so a top-level member not set below is dropped from the document. A new setting
  // needs its own line here.
  TOrderedJson document = TOrderedJson::object();
  // Flag and not IsEnabled: a value of another kind in the body leaves the switch as it was.
  document["enabled"] = Flag(body, "enabled", wasEnabled);
  document["requireLoginOnStart"] =
      Flag(body, "requireLoginOnStart", Flag(current, "requireLoginOnStart", false));
  const auto lockMinutes = body.find("autoLockMinutes");
  const auto currentMinutes = current.find("autoLockMinutes");
  // A sent 10 is taken; a sent "10" is text, so the stored number stays, or 0 if there is none.
  document["autoLockMinutes"] =
      lockMinutes != body.end() && lockMinutes->is_number_integer() ? *lockMinutes
      : currentMinutes != current.end() && currentMinutes->is_number_integer()
          ? *currentMinutes
          : TOrderedJson(0);
  const auto sentRoles = body.find("roles");
  // A sent array replaces the whole list, so a role left out of it is gone. The same holds for the
  // users below.
  document["roles"] =
      sentRoles != body.end() && sentRoles->is_array() ? *sentRoles : ArrayOr(current, "roles");

  const auto sentUsers = body.find("users");
  const TOrderedJson incoming =
      sentUsers != body.end() && sentUsers->is_array() ? *sentUsers : ArrayOr(current, "users");
  TOrderedJson users = TOrderedJson::array();
  bool anyAdmin = false, anyAdminWithPin = false;
  for (size_t i = 0; i < incoming.size(); ++i) {
    if (!incoming[i].is_object()) continue;
    TOrderedJson user = incoming[i];
    std::string id = TrimmedText(user, "id");
    if (id.empty()) {
      // The index keeps apart new users created in the same millisecond: positions 1 and 2 at tick
      // 5000 become "usr-5000-1" and "usr-5000-2".
      id = "usr-" + std::to_string(TickCount()) + "-" + std::to_string(i);
      user["id"] = id;
    }
    const std::string pin = MemberText(user, "pin");
    // Read just above and removed here, so the plain PIN is not stored. "hasPin" is the member
    // CleanUser adds for answers and comes back with an edited user.
    user.erase("pin");
    user.erase("hasPin");
    const TOrderedJson* previous = FindUser(current, id);
    // A new PIN wins and is hashed with the id, which is why the id is settled first. Otherwise a
    // "pinHash" in the body stays. As answers leave the hash out, the usual case is the last one:
    // the stored hash is carried over, so editing a name does not lose the PIN.
    if (!pin.empty()) {
      user["pinHash"] = PinHash(AppSlug(), id, pin);
    } else if (TrimmedText(user, "pinHash").empty()) {
      user["pinHash"] = previous ? StoredPinHash(*previous) : "";
    }
    // Counts by role id alone; an active user of another role with full access does not satisfy
    // the two checks after the loop.
    if (IsActive(user) &&
        tandaro::text::EqualsIgnoreCaseAscii(TrimmedText(user, "roleId"), "admin")) {
      anyAdmin = true;
      anyAdminWithPin = anyAdminWithPin || !TrimmedText(user, "pinHash").empty();
    }
    users.push_back(std::move(user));
  }
  // Both refusals come before the save, so the stored document stays as it was.
  if (!anyAdmin)
    return SendError("At least one active Owner / Administrator account must remain enabled.",
                     422, response);
  if (IsEnabled(document) && !anyAdminWithPin)
    return SendError(
        "Set a 4-8 digit PIN on your Owner / Administrator account before turning on Staff "
        "Access.",
        422, response);

  document["users"] = std::move(users);
  // The history comes from the stored document; an "auditLog" in the body is ignored.
  document["auditLog"] = ArrayOr(current, "auditLog");
  std::string note = MemberText(body, "auditNote");
  if (note.empty()) note = "Updated staff users, roles & screen permissions";
  AppendAuditEntry(document, NameOr(acting, "Admin"), note);
  const std::string actingId = acting ? TrimmedText(*acting, "id") : "";
  SaveRbacDocument(*this, held, document);

  // Without a token the client gets a session, so it is not shut out by the switch it just turned
  // on: for the administrator found above, or else for the owner in the new document. If
  // "usr-admin" does not exist either, the token stays empty.
  if (token.empty()) {
    if (!actingId.empty()) {
      token = MakeSession(*this, held, actingId);
    } else if (const TOrderedJson* owner = FindUser(document, "usr-admin")) {
      token = MakeSession(*this, held, TrimmedText(*owner, "id"));
    }
  }
  SendOrdered(ConfigAnswer(*this, held, document, token, request.fromLoopback), 200, response);
}
