// The framework's one outbound HTTP(S) client: every call to the maker service, payment
// gateways, messaging services and the remote vault goes through it. TLS is verified by the
// system's rules, redirects are followed (at most 5), only http and https are spoken, and an
// answer larger than kMaxAnswerBytes fails the call, so a hostile service cannot exhaust memory.
//
// Calls block for up to the time limit; they are re-entrant, take no lock of their own, and must
// be made with no framework lock held.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tandaro::suite {

inline constexpr size_t kMaxAnswerBytes = size_t{64} * 1024 * 1024;

struct HttpResult {
  bool ok = false;     // the transfer completed, and there was an answer or an HTTP status
  std::string answer;  // the body, trimmed; on a failed transfer the reason instead
  long status = 0;     // the HTTP status, 0 when none was received
};

// Time limits of a whole call, redirects included. Process-wide; tests shorten them.
struct HttpTimeLimits {
  long requestMs = 16000;
  long downloadMs = 120000;
};
void SetHttpTimeLimits(const HttpTimeLimits& limits);
HttpTimeLimits CurrentHttpTimeLimits();

// Sends one request. The method is upper-cased. Headers go out in this order: "Accept" (when
// accept is not empty), "User-Agent" (UserAgent()), each extra header line that is not blank,
// then "Content-Type" (only with a body and a non-empty contentType). A body is sent only when
// the method is not GET and the body is not empty; its line breaks are sent as CR LF and it ends
// with CR LF. A 4xx or 5xx answer is still ok: callers read the status and the answer.
HttpResult HttpRequest(const std::string& method, const std::string& url, const std::string& body,
                       const std::string& contentType, const std::string& accept,
                       const std::vector<std::string>& extraHeaders = {});

// HttpRequest with JSON as both content type and accepted type and no extra headers; ok also
// requires a non-empty answer.
HttpResult HttpJson(const std::string& method, const std::string& url, const std::string& body);

// Fetches the URL (GET) into the destination file. The file is replaced whole and only on
// success: an HTTP error status (400 or above), a failed transfer or an answer over
// kMaxAnswerBytes leaves the destination as it was. Returns whether the file was written.
bool DownloadFile(const std::string& url, const std::string& destination);

}  // namespace tandaro::suite
