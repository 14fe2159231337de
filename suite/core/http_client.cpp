#include "suite/core/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>

#include "base/text_util.h"
#include "platform/paths.h"
#include "suite/core/identity.h"

namespace tandaro::suite {
namespace {

std::atomic<long> requestLimitMs{HttpTimeLimits{}.requestMs};
std::atomic<long> downloadLimitMs{HttpTimeLimits{}.downloadMs};

// libcurl's process-wide set-up, once, before the first transfer (a function-local static is
// initialised once even when threads race to it).
bool CurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// Line breaks (CR LF, LF or a lone CR) become CR LF, and the text ends with one.
std::string WithCrLfLines(const std::string& body) {
  std::string out;
  out.reserve(body.size() + body.size() / 32 + 2);
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r' || body[i] == '\n') {
      if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += body[i];
    }
  }
  if (!body.empty() && body.back() != '\r' && body.back() != '\n') out += "\r\n";
  return out;
}

// One transfer with what every call shares: the answer collected under the cap, the time limit,
// redirects, the protocols allowed, and no signals (calls run on many threads).
class Transfer {
 public:
  Transfer(const std::string& url, long limitMs) {
    if (!CurlReady()) return;
    easy_.reset(curl_easy_init());
    CURL* c = easy_.get();
    if (!c) return;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limitMs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::OnAnswer);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_);
  }
  Transfer(const Transfer&) = delete;  // libcurl holds pointers into it
  Transfer& operator=(const Transfer&) = delete;

  CURL* handle() const { return easy_.get(); }

  // Header lines go out in the order they are added.
  void AddHeader(const std::string& line) {
    curl_slist* grown = curl_slist_append(headers_.get(), line.c_str());
    if (!grown) return;
    headers_.release();
    headers_.reset(grown);
  }

  // Runs the transfer. False when it could not complete; Reason() then says why.
  bool Run() {
    if (!easy_) {
      reason_ = "The outbound HTTP client could not be set up.";
      return false;
    }
    curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, headers_.get());
    const CURLcode rc = curl_easy_perform(easy_.get());
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status_);
    if (rc == CURLE_OK) return true;
    if (overCap_) {
      reason_ = "The answer was larger than 64 MiB.";
    } else {
      reason_ = error_[0] ? error_ : curl_easy_strerror(rc);
    }
    return false;
  }

  long Status() const { return status_; }
  const std::string& Body() const { return body_; }
  const std::string& Reason() const { return reason_; }

 private:
  // Taking less than offered makes libcurl abort, which is how the cap ends a transfer.
  static size_t OnAnswer(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (self->body_.size() + n > kMaxAnswerBytes) {
      self->overCap_ = true;
      return 0;
    }
    self->body_.append(data, n);
    return n;
  }

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy_{nullptr, curl_easy_cleanup};
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers_{nullptr,
                                                                       curl_slist_free_all};
  std::string body_;
  bool overCap_ = false;
  long status_ = 0;
  std::string reason_;
  char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace

void SetHttpTimeLimits(const HttpTimeLimits& limits) {
  requestLimitMs = limits.requestMs;
  downloadLimitMs = limits.downloadMs;
}

HttpTimeLimits CurrentHttpTimeLimits() { return {requestLimitMs.load(), downloadLimitMs.load()}; }

HttpResult HttpRequest(const std::string& method, const std::string& url, const std::string& body,
                       const std::string& contentType, const std::string& accept,
                       const std::vector<std::string>& extraHeaders) {
  const std::string verb = tandaro::text::UpperAscii(method);
  Transfer transfer(url, requestLimitMs.load());
  if (!accept.empty()) transfer.AddHeader("Accept: " + accept);
  transfer.AddHeader("User-Agent: " + UserAgent());
  for (const auto& line : extraHeaders) {
    const std::string header = tandaro::text::Trim(line);
    if (!header.empty()) transfer.AddHeader(header);
  }

  const bool sendBody = verb != "GET" && !body.empty();
  const std::string sent = sendBody ? WithCrLfLines(body) : std::string();
  // An empty value takes out the type libcurl would otherwise add to a body of its own accord.
  transfer.AddHeader("Content-Type:" +
                     (sendBody && !contentType.empty() ? " " + contentType : std::string()));
  transfer.AddHeader("Expect:");  // no 100-continue round trip before the body
  if (CURL* c = transfer.handle(); c && verb != "GET") {
    // Even an empty body is sent as such (Content-Length: 0): some servers refuse a POST
    // without a length.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sent.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, sent.data());
    if (verb != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }

  HttpResult result;
  const bool transferred = transfer.Run();
  result.status = transfer.Status();
  result.answer = transferred ? tandaro::text::Trim(transfer.Body()) : transfer.Reason();
  result.ok = transferred && !(result.answer.empty() && result.status < 1);
  return result;
}

HttpResult HttpJson(const std::string& method, const std::string& url, const std::string& body) {
  HttpResult result = HttpRequest(method, url, body, "application/json", "application/json");
  result.ok = result.ok && !result.answer.empty();
  return result;
}

bool DownloadFile(const std::string& url, const std::string& destination) {
  Transfer transfer(url, downloadLimitMs.load());
  transfer.AddHeader("User-Agent: " + UserAgent());
  if (CURL* c = transfer.handle()) curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // The whole file is held (under the answer cap) and written at once through a temporary file,
  // so a failed download never leaves a partial file at the destination.
  return transfer.Run() && tandaro::paths::WriteFileAtomically(destination, transfer.Body());
}

}  // namespace tandaro::suite
