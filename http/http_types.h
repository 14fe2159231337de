// The request and response pair that handlers work with, independent of the HTTP library:
// a handler reads a THttpRequest and fills a THttpResponse; the server layer turns that into
// bytes on the wire.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the caller may see and change beyond what each route needs, decided by the framework's
// gate from the signed-in user's role; everything for a caller that staff sign-in does not
// restrict (Staff Access off, or this computer reading without a session).
struct TCallerRights {
  bool edit = true;           // change or correct what is already recorded
  bool remove = true;         // delete what is recorded
  bool totals = true;         // see the group's financial totals
  bool memberDetails = true;  // see members' national IDs, phones and next of kin
  bool messaging = true;      // see the text-message log and the support tickets
};

// The header every request replayed by team sync carries; the gate lets such a request reach
// only the routes team sync may replay, and never as a change of what is recorded.
namespace tandaro::http {
inline constexpr const char* kReplayHeader = "X-Tandaro-Replay";
// The header that carries a staff session's token on every request the page makes, so that the
// token never stands in an address (where history and logs keep it).
inline constexpr const char* kSessionHeader = "X-Tandaro-Session";
}  // namespace tandaro::http

struct THttpRequest {
  std::string method;
  std::string path;  // without the query string
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in arrival order
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in arrival order
  std::string body;
  bool fromLoopback = false;  // the peer's address is 127.0.0.0/8
  std::string peerAddress;    // the peer's address as numeric text ("" when unknown)
  // The display name of the staff user whose session the request carries, filled in by the
  // framework's gate; "" when staff sign-in is off or the request carries no session.
  std::string staffName;
  TCallerRights may;  // filled in by the framework's gate

  // The first value of a query argument, or "" when it is absent.
  std::string QueryValue(const std::string& name) const;
  // The first value of a request header (name compared without ASCII case), or "" when absent.
  std::string Header(std::string_view name) const;
  // The query arguments written back as "a=1&b=2" (values as decoded).
  std::string QueryText() const;
};

struct THttpResponse {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string filePath;  // when set, the body is streamed from this file instead

  void SetHeader(const std::string& name, const std::string& value);
};
