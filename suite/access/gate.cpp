// The gate over every /api/ path, the ledger's included. From this computer it applies Staff
// Access as configured: with it off everything passes; with it on, reading passes without a
// session and each change needs the signed-in user's permission for it. A peer on the network
// is held to more: with Staff Access off it reaches nothing but the sync ping, and with it on
// every path but sign-in needs a session, so the group's records never leave this computer for
// a device nobody signed in on.
#include <algorithm>
#include <array>

#include "base/text_util.h"
#include "http/json_envelope.h"
#include "http/senders.h"
#include "suite/access/rbac_document.h"
#include "suite/access/rbac_store.h"
#include "suite/access/request_token.h"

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

// Words that mark a POST or PUT as reading or checking rather than changing records.
constexpr std::array<std::string_view, 8> kReadLikeWords = {
    "-view", "preview", "status", "scan", "check-update", "verify", "/api/orvane/open-url",
    "/api/orvane/notify"};

// Paths whose every request changes settings. A restore from the remote vault replaces the
// ledger exactly as a local one does, and deleting a remote copy loses a backup: both need the
// same right as the local restore, not merely the right to post a receipt.
constexpr std::array<std::string_view, 8> kSettingsPaths = {
    "/api/settings",           "/api/preset",
    "/api/orvane/integrations", "/api/orvane/backup/config",
    "/api/orvane/backup/restore", "/api/orvane/backup/run-now",
    "/api/orvane/backup/cloud/restore", "/api/orvane/backup/cloud/delete"};

constexpr std::array<std::string_view, 3> kExportPaths = {
    "/api/orvane/backup/download", "/api/export-reports", "/api/orvane/sync/export"};

constexpr const char* kRestricted = "This action is restricted by your administrator.";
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

void Refuse(const char* member, const char* message, int status, THttpResponse& response) {
  TOrderedJson answer = {{"ok", false}, {member, true}, {"error", message}};
  tandaro::http::SendJson(answer.dump(), status, response);
}

void RefuseSignInRequired(THttpResponse& response) {
  Refuse("rbacRequired", "Please sign in with your staff account to perform this action.", 401,
         response);
}

// The role rules for a signed-in user: the refusal's message, or null when the request passes.
const char* RoleRefusal(const TOrderedJson& document, const TOrderedJson* user,
                        const std::string& method, std::string_view path) {
  const auto may = [&](const char* flag) { return HasPermission(document, user, flag); };
  if (method == "DELETE") return may("canDelete") ? nullptr : kRestricted;
  if (IsOneOf(path, kSettingsPaths) ||
      (path == "/api/orvane/business-profile" && method != "GET"))
    return may("canManageSettings") ? nullptr : kRestricted;
  if (IsOneOf(path, kExportPaths))
    return may("canExport") || may("canManageSettings") ? nullptr : kNoExport;
  if (method == "POST" || method == "PUT") {
    const bool readLike = std::any_of(kReadLikeWords.begin(), kReadLikeWords.end(),
                                      [&](std::string_view word) {
                                        return path.find(word) != std::string_view::npos;
                                      });
    if (!readLike) return may("canCreate") || may("canEdit") ? nullptr : kReadOnly;
  }
  return nullptr;
}

}  // namespace

bool TOrvaneManager::RefusedByGate(THttpRequest& request, THttpResponse& response) {
  const std::string_view path = request.path;
  if (!StartsWith(path, "/api/")) return false;
  const std::string method = tandaro::text::UpperAscii(tandaro::text::Trim(request.method));
  const bool local = request.fromLoopback;
  if (local && (IsOneOf(path, kOpenPaths) || method == "OPTIONS")) return false;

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

  // What this computer may read without a session while Staff Access is on.
  const bool mayRead = local && method == "GET" && !StartsWith(path, "/api/orvane/backup/") &&
                       path != "/api/orvane/sync/export";
  if (StandsForDamage(document)) {
    if (mayRead) return false;
    tandaro::http::SendJson(tandaro::http::FailureJson(kRbacFileDamaged), 423, response);
    return true;
  }
  const TOrderedJson* user = SessionUser(*this, held, *document, RequestToken(request));
  if (!user) {
    if (mayRead) return false;
    RefuseSignInRequired(response);
    return true;
  }
  request.staffName = TrimmedText(*user, "name");
  if (!local && (IsOneOf(path, kOpenPaths) || method == "OPTIONS")) return false;

  const char* refusal = RoleRefusal(*document, user, method, path);
  if (!refusal) return false;
  Refuse("rbacDenied", refusal, 403, response);
  return true;
}
