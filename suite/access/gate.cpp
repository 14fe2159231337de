// The gate over every /api/ path, the ledger's included. From this computer it applies Staff
// Access as configured: with it off everything passes; with it on, reading passes without a
// session and each change needs the signed-in user's permission for it. A peer on the network
// is held to more: with Staff Access off it reaches nothing but the sync ping, and with it on
// every path but sign-in needs a session, so the group's records never leave this computer for
// a device nobody signed in on. What a route needs is read from its rule (route_rights.h).
// A request replayed by team sync reaches only the routes team sync may replay.
#include <algorithm>
#include <array>

#include "base/text_util.h"
#include "http/json_envelope.h"
#include "http/senders.h"
#include "suite/access/rbac_document.h"
#include "suite/access/rbac_store.h"
#include "suite/access/request_token.h"
#include "suite/access/route_rights.h"

using namespace tandaro::suite;
using namespace tandaro::suite::access;

namespace {

// Paths that pass for this computer without any check.
constexpr std::array<std::string_view, 10> kOpenPaths = {
    "/api/state",           "/api/orvane/info",          "/api/orvane/status",
    "/api/orvane/sync/ping", "/api/orvane/error-report",  "/api/orvane/rbac/config",
    "/api/orvane/rbac/login", "/api/orvane/rbac/logout",  "/api/orvane/rbac/save",
    "/api/orvane/rbac/audit"};

// Paths a network peer reaches without a session while Staff Access is on.
constexpr std::array<std::string_view, 4> kNetworkOpenPaths = {
    "/api/orvane/rbac/config", "/api/orvane/rbac/login", "/api/orvane/rbac/logout",
    "/api/orvane/sync/ping"};

constexpr const char* kNoExport =
    "Your account does not have permission to export or download data.";
constexpr const char* kReadOnly =
    "Your account has read-only access and cannot create or modify records.";

template <size_t N>
bool IsOneOf(std::string_view path, const std::array<std::string_view, N>& paths) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void RefuseSignInRequired(THttpResponse& response) {
  const TOrderedJson answer = {
      {"ok", false},
      {"rbacRequired", true},
      {"error", "Please sign in with your staff account to perform this action."}};
  tandaro::http::SendJson(answer.dump(), 401, response);
}

// The role rule for a signed-in user: the refusal's message, or null when the request passes.
const char* RoleRefusal(const TOrderedJson& document, const TOrderedJson* user,
                        const std::string& method, std::string_view path) {
  const auto may = [&](const char* flag) { return HasPermission(document, user, flag); };
  switch (NeedOf(method, path)) {
    case TRouteNeed::kNothing: return nullptr;
    case TRouteNeed::kTotals:
      return may("canViewFinancials") ? nullptr : tandaro::http::kRestrictedMessage;
    case TRouteNeed::kRecord: return may("canCreate") || may("canEdit") ? nullptr : kReadOnly;
    case TRouteNeed::kMoneyOut:
      return may("canRecordExpenses") ? nullptr : tandaro::http::kRestrictedMessage;
    case TRouteNeed::kEdit:
      return may("canEdit") ? nullptr : tandaro::http::kRestrictedMessage;
    case TRouteNeed::kDelete:
      return may("canDelete") ? nullptr : tandaro::http::kRestrictedMessage;
    case TRouteNeed::kExport:
      return may("canExport") || may("canManageSettings") ? nullptr : kNoExport;
    case TRouteNeed::kSettings:
      return may("canManageSettings") ? nullptr : tandaro::http::kRestrictedMessage;
  }
  return tandaro::http::kRestrictedMessage;
}

// What the signed-in user may see and change beyond each route's own rule.
TCallerRights RightsOf(const TOrderedJson& document, const TOrderedJson* user) {
  const auto may = [&](const char* flag) { return HasPermission(document, user, flag); };
  return {may("canEdit"), may("canDelete"), may("canViewFinancials"),
          SeesLedgerView(document, user, "members"), may("canManageSettings")};
}

}  // namespace

bool TOrvaneManager::RefusedByGate(THttpRequest& request, THttpResponse& response) {
  const std::string_view path = request.path;
  if (!StartsWith(path, "/api/")) return false;
  const std::string method = tandaro::text::UpperAscii(tandaro::text::Trim(request.method));
  // A replay records; it never changes what is recorded, whoever's session it carries.
  const bool replayed = !request.Header(tandaro::http::kReplayHeader).empty();
  if (replayed && !IsReplayable(method, path)) {
    tandaro::http::SendRoleRefusal(kNotReplayableMessage, response);
    return true;
  }
  request.may.edit = !replayed;
  const bool local = request.fromLoopback;
  const bool open = IsOneOf(path, kOpenPaths) || method == "OPTIONS";
  // This computer's open requests are small: reading their token costs little.
  if (local && open && RequestToken(request).empty()) return false;

  TLock held = Lock();
  const auto document = StoredRbacDocument(*this, held);
  if (!document || !IsEnabled(*document)) {
    if (local || path == "/api/orvane/sync/ping") return false;
    tandaro::http::SendJson(
        tandaro::http::FailureJson(
            "This ledger only accepts requests from this computer until Staff Access is set up."),
        403, response);
    return true;
  }
  if (!local && IsOneOf(path, kNetworkOpenPaths)) return false;
  const std::string token = RequestToken(request);

  // What this computer may do without a session while Staff Access is on: read, and use the
  // requests that pass for it anyway.
  const bool passesUnsigned =
      local && ((method == "GET" && !StartsWith(path, "/api/orvane/backup/") &&
                 path != "/api/orvane/sync/export") ||
                open);
  if (StandsForDamage(document)) {
    if (passesUnsigned) return false;
    tandaro::http::SendJson(tandaro::http::FailureJson(kRbacFileDamaged), 423, response);
    return true;
  }
  const TOrderedJson* user = SessionUser(*this, held, *document, token);
  if (!user) {
    if (passesUnsigned) return false;
    RefuseSignInRequired(response);
    return true;
  }
  request.staffName = TrimmedText(*user, "name");
  request.may = RightsOf(*document, user);
  request.may.edit = request.may.edit && !replayed;
  if (open) return false;

  const char* refusal = RoleRefusal(*document, user, method, path);
  if (!refusal) return false;
  tandaro::http::SendRoleRefusal(refusal, response);
  return true;
}
