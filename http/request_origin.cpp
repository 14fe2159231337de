/*
 * Decides whether a request may be handled by comparing the names it carries with the names this
 * computer has. RefuseForeignRequest returns the first refusal it meets: Host is checked for every
 * method, the sending page and the body type only for methods that may change something. Host and
 * page values are both split by SplitHost and looked up through Knows, whose list is kept in
 * TOwnAddresses under a mutex and filled at the first lookup.
 */
#include "http/request_origin.h"

#include <algorithm>
#include <optional>

#include "base/text_util.h"
#include "platform/net.h"

namespace tandaro::http {
namespace {

using tandaro::text::LowerAscii;
using tandaro::text::Trim;

constexpr const char* kNotThisComputer =
    "This address does not name this computer. Open the ledger at this computer's own address.";
constexpr const char* kForeignPage = "Changes are accepted only from this program's own page.";
constexpr const char* kNotJson = "Changes must be sent as JSON (Content-Type: application/json).";

// A Host value split into its name (lower case, without a closing ".") and its port text
// ("" when it has none); nothing when it is not of the form name[:port] or [v6][:port].
struct THostParts {
  std::string name;
  std::string port;
};

// An IPv6 name keeps its brackets: "[::1]:8080" gives "[::1]" and "8080". Without brackets the
// name ends at the first colon, so a bare "::1" has no valid port and is refused, as is
// "localhost:".
std::optional<THostParts> SplitHost(std::string_view host) {
  THostParts parts;
  size_t nameEnd = 0;
  if (!host.empty() && host.front() == '[') {
    nameEnd = host.find(']');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    ++nameEnd;
  } else {
    nameEnd = std::min(host.find(':'), host.size());
  }
  parts.name = LowerAscii(host.substr(0, nameEnd));
  const std::string_view rest = host.substr(nameEnd);
  if (!rest.empty()) {
    if (rest.front() != ':' || rest.size() == 1) return std::nullopt;
    parts.port = rest.substr(1);
    if (!std::all_of(parts.port.begin(), parts.port.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
  }
  if (!parts.name.empty() && parts.name.back() == '.') parts.name.pop_back();
  // Tested after the closing dot is removed, so that "." alone is refused as well.
  if (parts.name.empty()) return std::nullopt;
  return parts;
}

// The text must be one or more digits, as SplitHost leaves a port that is present, because stoul
// throws on an empty text. The length test runs first and keeps long digit strings away from
// stoul.
bool SamePort(const std::string& text, uint16_t port) {
  return text.size() <= 5 && std::stoul(text) == port;
}

bool IsJsonType(std::string_view contentType) {
  const std::string type = LowerAscii(Trim(contentType.substr(0, contentType.find(';'))));
  return type == "application/json";
}

}  // namespace

bool TOwnAddresses::IsOwnHost(std::string_view host, uint16_t port) {
  const auto parts = SplitHost(Trim(host));
  if (!parts || (!parts->port.empty() && !SamePort(parts->port, port))) return false;
  return Knows(parts->name);
}

bool TOwnAddresses::IsOwnPage(std::string_view address, uint16_t port) {
  constexpr std::string_view kScheme = "http://";
  const std::string text = Trim(address);
  if (text.size() <= kScheme.size() || LowerAscii(text.substr(0, kScheme.size())) != kScheme)
    return false;
  const std::string_view rest = std::string_view(text).substr(kScheme.size());
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  const auto parts = SplitHost(authority);
  // A page address without a port means port 80, the default for http, whereas IsOwnHost accepts a
  // Host without a port whatever the server's port is.
  if (!parts || !SamePort(parts->port.empty() ? "80" : parts->port, port)) return false;
  return Knows(parts->name);
}

bool TOwnAddresses::Knows(const std::string& name) {
  std::lock_guard<std::mutex> held(mutex_);
  const auto known = [&] { return std::find(names_.begin(), names_.end(), name) != names_.end(); };
  if (known()) return true;
  // The list starts empty, so the first lookup always reads it. The lock is held through the
  // refresh and the second search, so no other thread sees a half-filled list.
  Refresh();
  return known();
}

// Call with mutex_ held. The list is replaced, not extended, and IPv6 addresses get the brackets
// that SplitHost leaves on a name, or they would never match.
void TOwnAddresses::Refresh() {
  names_ = {"localhost", "127.0.0.1", "[::1]"};
  for (const std::string& address : tandaro::net::InterfaceAddresses())
    names_.push_back(address.find(':') == std::string::npos ? address : "[" + address + "]");
  const std::string host = LowerAscii(tandaro::net::HostName());
  if (!host.empty()) names_.push_back(host);
}

TForeignRefusal RefuseForeignRequest(const THttpRequest& request, uint16_t port,
                                     TOwnAddresses& own) {
  if (!own.IsOwnHost(request.Header("Host"), port)) return {421, kNotThisComputer};
  const std::string method = tandaro::text::UpperAscii(request.method);
  if (method == "GET" || method == "HEAD" || method == "OPTIONS") return {};
  std::string page = request.Header("Origin");
  if (page.empty()) page = request.Header("Referer");
  // A client that sends neither header passes here; an Origin of "null" is not empty and is
  // refused.
  if (!page.empty() && !own.IsOwnPage(page, port)) return {403, kForeignPage};
  if (!request.body.empty() && !IsJsonType(request.Header("Content-Type"))) return {415, kNotJson};
  return {};
}

}  // namespace tandaro::http
