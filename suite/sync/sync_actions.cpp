/*
 * Turns queued actions into HTTP requests to this program's own server and sends them one by one.
 * ReplayRequestFor checks and rebuilds a single action without touching the network;
 * ApplySyncActions sends what it returns and gathers the count and the refusals; RefusedForAnswer
 * shortens those refusals for the caller. The request is put together from the pieces that were
 * checked, not from the text as it came, so a new check belongs before the piece is added.
 */
#include "suite/sync/sync_actions.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/text_util.h"
#include "http/http_types.h"
#include "http/json_envelope.h"
#include "suite/access/route_rights.h"
#include "suite/core/http_client.h"

namespace tandaro::suite::sync {
namespace {

using tandaro::text::Trim;

constexpr std::array<std::string_view, 4> kMethods = {"GET", "POST", "PUT", "DELETE"};

constexpr std::string_view kTokenMember = "_orv_tok";

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "/api/" and then only letters, digits, "-", "_" and single "/".
bool IsPlainApiPath(std::string_view path) {
  // substr() shortens instead of throwing when the path has fewer than five characters, so a short
  // path simply fails the comparison.
  if (path.substr(0, 5) != "/api/") return false;
  if (path.find("//") != std::string_view::npos) return false;
  return std::all_of(path.begin(), path.end(),
                     [](char c) { return IsAsciiAlnum(c) || c == '-' || c == '_' || c == '/'; });
}

// The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be negative there
// and count as control characters.
bool IsControlChar(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// The characters a URL query may carry (RFC 3986), percent-escapes included.
bool IsQueryChar(char c) {
  return IsAsciiAlnum(c) ||
         std::string_view("-._~!$&'()*+,;=:@/?%").find(c) != std::string_view::npos;
}

// The query without its session members, or nothing when it is not a plain query.
std::optional<std::string> QueryWithoutToken(std::string_view query) {
  if (!std::all_of(query.begin(), query.end(), IsQueryChar)) return std::nullopt;
  std::string kept;
  size_t start = 0;
  // With "<=" an empty query still gets one pass, and so does the empty member after a closing
  // "&"; start then moves past the size and ends the loop.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view member = query.substr(start, end - start);
    const std::string_view name = member.substr(0, member.find('='));
    // Only the name is held to this; a value may contain "%" or "+". For example
    // "a=1&_ORV_TOK=x&&b=%20" comes out as "a=1&b=%20": the session member goes whatever its case,
    // and so does the empty one.
    if (name.find_first_of("%+") != std::string_view::npos) return std::nullopt;
    if (!member.empty() && !tandaro::text::EqualsIgnoreCaseAscii(name, kTokenMember)) {
      if (!kept.empty()) kept += '&';
      kept += member;
    }
    start = end + 1;
  }
  return kept;
}

// The body as sent: an object's JSON text, a text as it is, "{}" when there is none; an
// "_orvToken" member of an object (also one written as text) is dropped.
std::string BodyText(const TJson& action) {
  const auto found = action.find("body");
  if (found == action.end() || found->is_null()) return "{}";
  TJson object;
  if (found->is_string()) {
    // Parsed only to look for the token member. A text without it is returned unchanged, keeping
    // its own spacing and member order, while one that has it is written anew by dump().
    object = tandaro::http::ParseOutsideJson<TJson>(found->get_ref<const std::string&>());
    if (!object.is_object() || !object.contains("_orvToken")) return found->get<std::string>();
  } else {
    object = *found;
  }
  // Arrays and plain values skip this, as erasing by name throws on anything but an object.
  if (object.is_object()) object.erase("_orvToken");
  return object.dump();
}

}  // namespace

std::optional<TReplayRequest> ReplayRequestFor(const TJson& action, const std::string& token) {
  if (!action.is_object()) return std::nullopt;
  const auto method = action.find("method");
  const auto path = action.find("path");
  // A missing method is allowed and becomes "POST" below, but one that is not text is refused; the
  // path has no default.
  if ((method != action.end() && !method->is_string()) || path == action.end() ||
      !path->is_string())
    return std::nullopt;

  TReplayRequest request;
  request.method = method == action.end()
                       ? "POST"
                       : tandaro::text::UpperAscii(Trim(method->get_ref<const std::string&>()));
  if (std::find(kMethods.begin(), kMethods.end(), request.method) == kMethods.end())
    return std::nullopt;

  const std::string target = Trim(path->get_ref<const std::string&>());
  const size_t mark = target.find('?');
  // A view into target, which must therefore outlive it. Without a "?" mark is npos, and the route
  // is the whole text.
  const std::string_view route = std::string_view(target).substr(0, mark);
  if (!IsPlainApiPath(route) || !tandaro::suite::access::IsReplayable(request.method, route))
    return std::nullopt;
  std::optional<std::string> query =
      QueryWithoutToken(mark == std::string::npos ? "" : std::string_view(target).substr(mark + 1));
  if (!query) return std::nullopt;
  // The "?" returns only when members are left, so a query holding nothing but the session member
  // leaves the bare route.
  request.target = std::string(route) + (query->empty() ? "" : "?" + *query);
  request.body = BodyText(action);
  request.headers.push_back(std::string(tandaro::http::kReplayHeader) + ": 1");
  // A line break inside the token would end the header line early. Such a token is left out, and
  // the action is still sent, without a session.
  if (!token.empty() && std::none_of(token.begin(), token.end(), IsControlChar))
    request.headers.push_back(std::string(tandaro::http::kSessionHeader) + ": " + token);
  return request;
}

TReplayOutcome ApplySyncActions(const TJson& actions, uint16_t port, const std::string& token) {
  TReplayOutcome outcome;
  if (!actions.is_array()) return outcome;
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const auto refuse = [&](const TJson& action, const std::string& reason) {
    outcome.refused.push_back({{"action", action}, {"reason", reason}});
  };
  for (const TJson& action : actions) {
    const auto request = ReplayRequestFor(action, token);
    if (!request) {
      refuse(action, tandaro::suite::access::kNotReplayableMessage);
      continue;
    }
    const HttpResult answer =
        HttpRequest(request->method, base + request->target, request->body, "application/json",
                    "application/json", request->headers);
    if (answer.ok && answer.status >= 200 && answer.status < 300) {
      ++outcome.applied;
    } else if (answer.status == 401 || answer.status == 403) {
      // The gate's own "error" text is passed on when there is one; otherwise the reason reads
      // like "Refused with status 403."
      const TJson refusal = tandaro::http::ParseOutsideJson<TJson>(answer.answer);
      refuse(action, refusal.is_object() && refusal.value("error", TJson()).is_string()
                         ? refusal["error"].get<std::string>()
                         : "Refused with status " + std::to_string(answer.status) + ".");
    }
  }
  return outcome;
}

TJson RefusedForAnswer(const TReplayOutcome& outcome) {
  TJson listed = TJson::array();
  for (const TJson& refused : outcome.refused) {
    const TJson& action = refused["action"];
    const auto text = [&](const char* name, const char* missing) -> std::string {
      // A refused action may be anything, even a number, and operator[] on a const object needs
      // the member to exist, so both are checked first. A missing method is listed as "POST", one
      // that is not text as "".
      if (!action.is_object() || !action.contains(name)) return missing;
      const TJson& value = action[name];
      return value.is_string() ? value.get<std::string>() : "";
    };
    // Named as the replay read them: the method in capitals, both without surrounding blanks.
    listed.push_back({{"method", tandaro::text::UpperAscii(Trim(text("method", "POST")))},
                      {"path", Trim(text("path", ""))},
                      {"reason", refused["reason"]}});
  }
  return listed;
}

}  // namespace tandaro::suite::sync
