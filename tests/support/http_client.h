// A blocking HTTP client for tests (libcurl underneath): one request, the whole answer back.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tandaro::test {

struct HttpAnswer {
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string error;                           // transport failure, empty on success
};

HttpAnswer HttpGet(const std::string& url);
HttpAnswer HttpPost(const std::string& url, const std::string& body,
                    const std::string& contentType = "application/json");
// Any method, e.g. "PUT"; an empty body sends none. extraHeaders ("Name: value") are added
// and replace the client's own (a "Host: …" one replaces the address's).
HttpAnswer HttpRequest(const std::string& method, const std::string& url, const std::string& body,
                       const std::string& contentType = "application/json",
                       const std::vector<std::string>& extraHeaders = {});

}  // namespace tandaro::test
