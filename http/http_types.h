// The request and response pair that handlers work with, independent of the HTTP library:
// a handler reads a THttpRequest and fills a THttpResponse; the server layer turns that into
// bytes on the wire.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct THttpRequest {
  std::string method;
  std::string path;  // without the query string
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in arrival order
  std::string body;
  bool fromLoopback = false;  // the peer's address is 127.0.0.0/8
  std::string peerAddress;    // the peer's address as numeric text ("" when unknown)
  // The display name of the staff user whose session the request carries, filled in by the
  // framework's gate; "" when staff sign-in is off or the request carries no session.
  std::string staffName;

  // The first value of a query argument, or "" when it is absent.
  std::string QueryValue(const std::string& name) const;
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
