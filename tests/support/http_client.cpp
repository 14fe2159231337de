/*
 * Performs one blocking HTTP request with libcurl and gathers status, headers, body and any
 * transport error in an HttpAnswer. The GET and POST helpers only fill in arguments for
 * HttpRequest, which hands curl pointers into its local answer, so the callbacks fill that answer
 * while curl_easy_perform runs. Each call makes its own handle, so no connection or cookie carries
 * over.
 */
#include "tests/support/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace tandaro::test {
namespace {

// One body may arrive in several pieces, hence the append; returning any other count would make
// curl abort the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Runs once per header line. "Content-Type: a:b\r\n" is stored as "content-type" with "a:b", since
// only the first colon splits; the status line has none and is skipped, and a repeated name keeps
// its last value.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  std::string line(data, size * count);
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
  }
  return size * count;
}

}  // namespace

HttpAnswer HttpRequest(const std::string& method, const std::string& url, const std::string& body,
                       const std::string& contentType,
                       const std::vector<std::string>& extraHeaders) {
  HttpAnswer answer;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  // The path goes out as written ("/../" and "%2e" included), so tests can try what a hostile
  // client would send.
  curl_easy_setopt(curl.get(), CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &answer.headers);
  struct curl_slist* headers = nullptr;
  if (!body.empty() || method == "POST") {
    // Curl doesn't copy the body, which must outlive the transfer; the explicit size lets it
    // contain zero bytes.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    // An empty "Expect:" stops curl from waiting for a "100 Continue" before sending a larger
    // body.
    headers = curl_slist_append(headers, "Expect:");
  }
  for (const std::string& header : extraHeaders) headers = curl_slist_append(headers, header.c_str());
  if (headers) curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  CURLcode rc = curl_easy_perform(curl.get());
  if (rc != CURLE_OK) answer.error = curl_easy_strerror(rc);
  // Stays 0 when no response arrived, as with a refused connection.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  return answer;
}

HttpAnswer HttpGet(const std::string& url) { return HttpRequest("GET", url, ""); }

HttpAnswer HttpPost(const std::string& url, const std::string& body,
                    const std::string& contentType) {
  return HttpRequest("POST", url, body, contentType);
}

}  // namespace tandaro::test
