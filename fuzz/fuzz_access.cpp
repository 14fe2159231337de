// Fuzzes Staff Access: the staff document as it lies on disk (any JSON, any kinds), the token a
// request carries and the gate's verdict on one request.
//
// Input format (seeds in corpus/fuzz_access/): three blocks separated by a line "%%":
//   1. three or four lines: the request line "METHOD /path?query"; "local" for this computer
//      (anything else is a network peer); the user key (an id or user name) a session is made
//      for, none when blank; the session header's value, no header when missing. "$TOKEN" in the
//      request line, the header or the body stands for that session's token.
//   2. the text of data/orvane_rbac.json; an empty block leaves no file.
//   3. the request body.
// The request goes through the manager's dispatcher; on /api/orvane/ paths its method is sent
// in lower case, which the gate reads as the same method but no route answers, so no handler
// runs.
//
// Checked: the stored document is the file's object, or for any other text the locked document
// (Staff Access on, nobody to sign in), and a changed file is read afresh. The permission check
// agrees, for every user and flag, with a reading of the document written here from the rules:
// a missing or inactive user gets nothing ("active" of another kind than true/false: inactive),
// a full-access role or the role id "admin" everything, else the user's own flags when
// "useCustomPermissions" is true (or of another kind) and they are an object, else the role's
// (none when the choice is of another kind). A cleaned user
// never carries "pinHash" or "pin". The token read is the session header's (trimmed, when not
// blank), else the query's "_orv_tok" (first of that name in any case, trimmed, when not blank),
// else the body's "_orvToken". The gate never lets a peer on
// the network through with Staff Access off (the sync ping aside), never refuses this computer
// then, and with Staff Access on passes a change to one of the ledger's records, settings or
// exports exactly when the signed-in user's permission allows it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_util.h"
#include "fuzz/fuzz_support.h"
#include "http/json_envelope.h"
#include "platform/paths.h"
#include "suite/access/rbac_document.h"
#include "suite/access/rbac_store.h"
#include "suite/access/request_token.h"
#include "suite/core/uorvane.h"

using tandaro::fuzz::Check;
using tandaro::suite::TOrderedJson;
using tandaro::text::EqualsIgnoreCaseAscii;
using tandaro::text::Trim;
namespace staff = tandaro::suite::access;

namespace {

constexpr std::string_view kSeparator = "\n%%\n";
constexpr std::string_view kTokenMark = "$TOKEN";

struct TCase {
  THttpRequest request;
  std::string sessionKey;
  std::string document;
};

std::vector<std::string_view> Split(std::string_view text, std::string_view separator,
                                    size_t most) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < most) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  parts.push_back(text);
  parts.resize(most);
  return parts;
}

std::string WithToken(std::string_view text, const std::string& token) {
  std::string out(text);
  for (size_t at = out.find(kTokenMark); at != std::string::npos;
       at = out.find(kTokenMark, at + token.size()))
    out.replace(at, kTokenMark.size(), token);
  return out;
}

void ReadRequestLine(std::string_view line, THttpRequest& request) {
  const size_t space = line.find(' ');
  request.method = std::string(line.substr(0, space));
  const std::string_view target = space == std::string_view::npos ? "" : line.substr(space + 1);
  const size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question == std::string_view::npos) return;
  for (std::string_view pair : Split(target.substr(question + 1), "&", 64)) {
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    const std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    request.query.emplace_back(std::string(pair.substr(0, eq)), std::string(value));
  }
}

// ---- The rules, read here from their statement rather than from the code under test ----

bool BoolOr(const TOrderedJson& object, const char* name, bool fallback) {
  if (!object.is_object() || !object.contains(name) || !object[name].is_boolean()) return fallback;
  return object[name].get<bool>();
}

// A switch of the staff document: `missing` when absent; present but not true/false, the
// choice that grants less, `malformed`.
bool Switch(const TOrderedJson& object, const char* name, bool missing, bool malformed) {
  if (!object.is_object() || !object.contains(name)) return missing;
  return object[name].is_boolean() ? object[name].get<bool>() : malformed;
}

std::string TextOf(const TOrderedJson& object, const char* name) {
  if (!object.is_object() || !object.contains(name) || !object[name].is_string()) return {};
  return Trim(object[name].get<std::string>());
}

const TOrderedJson* FirstWith(const TOrderedJson& document, const char* list,
                              const std::string& key, bool byUsername) {
  if (key.empty() || !document.is_object() || !document.contains(list) ||
      !document[list].is_array())
    return nullptr;
  for (const TOrderedJson& item : document[list]) {
    if (!item.is_object()) continue;
    const auto matches = [&](const char* member) {
      return item.contains(member) && item[member].is_string() &&
             EqualsIgnoreCaseAscii(item[member].get<std::string>(), key);
    };
    if (matches("id") || (byUsername && matches("username"))) return &item;
  }
  return nullptr;
}

bool Granted(const TOrderedJson& document, const TOrderedJson* user, const char* flag) {
  if (!document.is_object() || !user || !user->is_object() || !Switch(*user, "active", true, false))
    return false;
  const std::string roleId = TextOf(*user, "roleId");
  const TOrderedJson* role = FirstWith(document, "roles", roleId, false);
  if ((role && BoolOr(*role, "fullAccess", false)) || EqualsIgnoreCaseAscii(roleId, "admin"))
    return true;
  const bool damagedChoice =
      user->contains("useCustomPermissions") && !(*user)["useCustomPermissions"].is_boolean();
  if ((damagedChoice || BoolOr(*user, "useCustomPermissions", false)) &&
      user->contains("actions") && (*user)["actions"].is_object())
    return BoolOr((*user)["actions"], flag, false);
  // The expenses right came after the stored files: a built-in role that never wrote it keeps
  // its default (the manager and the accountant may record expenses).
  const bool laterDefault = std::string_view(flag) == "canRecordExpenses" &&
                            (EqualsIgnoreCaseAscii(roleId, "manager") ||
                             EqualsIgnoreCaseAscii(roleId, "accountant"));
  return !damagedChoice && role && role->contains("actions") && (*role)["actions"].is_object() &&
         Switch((*role)["actions"], flag, laterDefault, false);
}

std::string ExpectedToken(const THttpRequest& request) {
  for (const auto& [name, value] : request.headers) {
    if (!EqualsIgnoreCaseAscii(name, tandaro::http::kSessionHeader)) continue;
    if (!Trim(value).empty()) return Trim(value);
    break;
  }
  for (const auto& [name, value] : request.query) {
    if (!EqualsIgnoreCaseAscii(name, "_orv_tok")) continue;
    if (!Trim(value).empty()) return Trim(value);
    break;
  }
  const TOrderedJson body = TOrderedJson::parse(request.body, nullptr, false);
  return body.is_object() ? TextOf(body, "_orvToken") : "";
}

// The paths whose verdict is checked exactly: the ledger's records, settings and exports.
bool IsListed(const std::string& path) {
  for (const char* listed :
       {"/api/member", "/api/receipt", "/api/loan", "/api/meeting-fine", "/api/settings",
        "/api/preset", "/api/orvane/integrations", "/api/orvane/backup/restore",
        "/api/orvane/backup/run-now", "/api/export-reports"})
    if (path == listed) return true;
  return false;
}

// What a signed-in user needs for a request on a listed path: the flags of which one suffices.
// Every listed path is a POST route; another method names no route, which only a user who may
// manage the settings learns.
std::vector<const char*> NeededFlags(const std::string& method, const std::string& path) {
  if (method != "POST") return {"canManageSettings"};
  if (path == "/api/settings" || path == "/api/preset" || path.rfind("/api/orvane/", 0) == 0)
    return {"canManageSettings"};
  if (path == "/api/export-reports") return {"canExport", "canManageSettings"};
  return {"canCreate", "canEdit"};
}

// ---- The checks ----

void CheckDocument(const TOrderedJson* stored, const std::string& text) {
  const TOrderedJson parsed = tandaro::http::ParseOutsideJson<TOrderedJson>(text);
  if (!parsed.is_object()) {
    Check(stored && Switch(*stored, "enabled", false, true) && stored->contains("users") &&
              (*stored)["users"].empty(),
          "a damaged file did not lock Staff Access", text);
    return;
  }
  Check(stored && *stored == parsed, "the stored document is not the file's", text);
  Check(!staff::HasPermission(parsed, nullptr, "canCreate"), "a missing user may act", text);
  if (!parsed.contains("users") || !parsed["users"].is_array()) return;
  for (const TOrderedJson& user : parsed["users"]) {
    for (const char* flag : staff::kActionFlags)
      Check(staff::HasPermission(parsed, &user, flag) == Granted(parsed, &user, flag),
            std::string("the permission check disagrees for ") + flag, user.dump());
    if (!user.is_object()) continue;
    const TOrderedJson clean = staff::CleanUser(user);
    Check(!clean.contains("pinHash") && !clean.contains("pin") && clean["hasPin"].is_boolean(),
          "a cleaned user keeps its PIN", clean.dump());
  }
}

void CheckVerdict(const TCase& c, const TOrderedJson* stored, const TOrderedJson* user,
                  bool refused, const THttpResponse& response) {
  const std::string method = tandaro::text::UpperAscii(Trim(c.request.method));
  const std::string& path = c.request.path;
  const std::string context = method + " " + path + " -> " + std::to_string(response.status) +
                              " " + response.body;
  const bool local = c.request.fromLoopback;
  if (!stored || !staff::IsEnabled(*stored)) {
    if (local) Check(!refused, "this computer refused with Staff Access off", context);
    if (!local && path != "/api/orvane/sync/ping")
      Check(refused, "a network peer let through with Staff Access off", context);
    return;
  }
  if (refused)
    Check(response.status == 401 || response.status == 403 || response.status == 423,
          "a refusal's status", context);
  if (!local && !refused && !user) {
    for (const char* open : {"/api/orvane/rbac/config", "/api/orvane/rbac/login",
                             "/api/orvane/rbac/logout", "/api/orvane/sync/ping"})
      if (path == open) return;
    tandaro::fuzz::Fail("a network peer without a session let through", context);
  }
  if (!IsListed(path) || method == "OPTIONS") return;
  bool allowed = false;
  if (user) {
    const std::vector<const char*> needed = NeededFlags(method, path);
    allowed = needed.empty();
    for (const char* flag : needed) allowed = allowed || Granted(*stored, user, flag);
  } else {
    allowed = local && method == "GET" && path.rfind("/api/orvane/backup/", 0) != 0;
  }
  Check(refused != allowed, allowed ? "a permitted request refused" : "a request let through",
        context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TOrvaneManager& manager = tandaro::fuzz::Manager();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> blocks = Split(input, kSeparator, 3);
  const std::vector<std::string_view> head = Split(blocks[0], "\n", 4);

  TCase c;
  c.sessionKey = Trim(head[2]);
  c.document = std::string(blocks[1]);
  const std::string path = manager.DataDir() + staff::kRbacFile;
  if (c.document.empty()) {
    std::remove(path.c_str());
  } else {
    Check(tandaro::paths::WriteFileAtomically(path, c.document), "cannot write the document");
  }

  std::shared_ptr<const TOrderedJson> stored;
  std::string token;
  {
    TOrvaneManager::TLock held = manager.Lock();
    manager.State(held).sessions.clear();
    if (!c.sessionKey.empty()) token = staff::MakeSession(manager, held, c.sessionKey);
    stored = staff::StoredRbacDocument(manager, held);
  }
  if (c.document.empty()) {
    Check(stored == nullptr, "a missing file gave a document");
  } else {
    CheckDocument(stored.get(), c.document);
  }

  ReadRequestLine(WithToken(head[0], token), c.request);
  c.request.fromLoopback = Trim(head[1]) == "local";
  if (!head[3].empty())
    c.request.headers.emplace_back(tandaro::http::kSessionHeader, WithToken(head[3], token));
  c.request.body = WithToken(blocks[2], token);
  Check(staff::RequestToken(c.request) == ExpectedToken(c.request), "the token read",
        c.request.body);
  if (c.request.path.rfind("/api/", 0) != 0) return 0;

  const TOrderedJson* user = nullptr;
  if (stored && !token.empty() && staff::RequestToken(c.request) == token) {
    const TOrderedJson* found = FirstWith(*stored, "users", c.sessionKey, true);
    if (found && Switch(*found, "active", true, false)) user = found;
  }
  THttpRequest sent = c.request;
  if (sent.path.rfind("/api/orvane/", 0) == 0) sent.method = tandaro::text::LowerAscii(sent.method);
  THttpResponse response;
  const bool answered = manager.Dispatch(sent, response);
  // 423: the staff file is damaged, and every change is locked until it is repaired.
  const bool refused = answered && (response.status == 401 || response.status == 403 ||
                                    response.status == 423);
  CheckVerdict(c, stored.get(), user, refused, response);
  return 0;
}
