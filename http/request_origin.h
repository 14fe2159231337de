// Who a request was addressed to and which page sent it. The server answers only requests
// addressed to this computer by one of its own names (so a web page whose name is re-pointed at
// this computer cannot read the ledger), and takes a change only as JSON and only from this
// program's own page or from a client that is not a web page at all (a page on another site can
// send neither without the browser asking first, which this server never grants).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_types.h"

namespace tandaro::http {

// The names and addresses of this computer: "localhost", 127.0.0.1, [::1], every interface
// address and the host name. Read once and read again when a name is not found, so an address
// the computer gains while the program runs is known at its first use. Thread-safe.
class TOwnAddresses {
 public:
  // Whether a Host header ("name", "name:port", "[v6]:port") names this computer and, when it
  // carries a port, that port is the given one.
  bool IsOwnHost(std::string_view host, uint16_t port);
  // Whether an Origin or Referer ("http://host[:port][/…]") is a page this server serves.
  bool IsOwnPage(std::string_view address, uint16_t port);

 private:
  bool Knows(const std::string& name);
  void Refresh();

  std::mutex mutex_;
  std::vector<std::string> names_;  // lower case, IPv6 addresses in brackets
};

// A refusal of a request that reached this server over the network, or nothing to say when it
// may be handled.
struct TForeignRefusal {
  int status = 0;  // 0 when the request passes
  const char* message = "";
};

// Checks one request: its Host (421 when it is not this computer); for a request with a method
// other than GET, HEAD and OPTIONS, its Origin, or Referer when it has no Origin (403 when either
// is present and not this program's page), and the type of a body it carries (415 unless
// application/json).
TForeignRefusal RefuseForeignRequest(const THttpRequest& request, uint16_t port,
                                     TOwnAddresses& own);

}  // namespace tandaro::http
