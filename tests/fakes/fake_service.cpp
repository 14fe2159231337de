/*
 * Runs a real HTTP server on the loopback address with libmicrohttpd and replies from prepared
 * answers. A request passes from OnUri, which allocates its Exchange, through several OnRequest
 * calls that gather headers and body, then to Lookup, WaitOut and Respond, and ends in
 * OnCompleted, which frees the Exchange. Connection threads and the test's thread share the
 * answers, the request log and the stop flag, all guarded by one mutex. The destructor raises the
 * stop flag before it stops the daemon, so a delayed reply does not hold up the shutdown.
 */
#include "tests/fakes/fake_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/text_util.h"

namespace tandaro::test {

// One request on its way in: the target comes from the URI callback, the rest as it arrives.
struct FakeService::Exchange {
  FakeRequest request;
  // Tells the first OnRequest call, which brings only the headers, from the later ones.
  bool started = false;
};

namespace {

MHD_Result CollectHeader(void* headers, MHD_ValueKind, const char* name, const char* value) {
  static_cast<HeaderLines*>(headers)->emplace_back(name ? name : "", value ? value : "");
  return MHD_YES;
}

// The position is ignored because every byte is the same; the size declared with the response ends
// the stream.
ssize_t StreamFiller(void*, uint64_t, char* buffer, size_t max) {
  std::memset(buffer, 'x', max);
  return static_cast<ssize_t>(max);
}

}  // namespace

std::string FakeRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (tandaro::text::EqualsIgnoreCaseAscii(key, name)) return value;
  return "";
}

// Tells a header sent with an empty value from one that is absent, which Header cannot.
bool FakeRequest::HasHeader(const std::string& name) const {
  for (const auto& header : headers)
    if (tandaro::text::EqualsIgnoreCaseAscii(header.first, name)) return true;
  return false;
}

FakeAnswer FakeAnswer::Redirect(const std::string& location) {
  FakeAnswer answer;
  answer.status = 302;
  answer.headers = {{"Location", location}};
  return answer;
}

FakeService::FakeService() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;  // the system picks a free port
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Each connection has its own thread, so an answer waiting out its delay blocks no other
  // connection.
  daemon_ = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, 0, nullptr,
      nullptr, &FakeService::OnRequest, this, MHD_OPTION_SOCK_ADDR, &address,
      MHD_OPTION_URI_LOG_CALLBACK, &FakeService::OnUri, this, MHD_OPTION_NOTIFY_COMPLETED,
      &FakeService::OnCompleted, this, MHD_OPTION_END);
  if (!daemon_) throw std::runtime_error("The fake service could not start.");
  // Binding to port 0 leaves the choice to the system, so the real port has to be asked for.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : 0;
}

FakeService::~FakeService() {
  {
    // Set under the lock so that a waiter cannot miss the wake-up between its check and its sleep.
    // The lock is released before the daemon stops, because running handlers still need it.
    std::lock_guard<std::mutex> guard(lock_);
    stopped_ = true;
  }
  stopping_.notify_all();
  MHD_stop_daemon(daemon_);
}

std::string FakeService::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeService::Answer(const std::string& method, const std::string& target, FakeAnswer answer) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_[{method, target}] = std::move(answer);
}

void FakeService::AnswerEveryOther(FakeAnswer answer) {
  std::lock_guard<std::mutex> guard(lock_);
  otherwise_ = std::move(answer);
}

std::vector<FakeRequest> FakeService::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

FakeAnswer FakeService::Lookup(const std::string& method, const std::string& target) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = answers_.find({method, target});
  // The exact target wins; otherwise the query is dropped, so an answer for "/a" also serves
  // "/a?x=1".
  if (found == answers_.end()) found = answers_.find({method, target.substr(0, target.find('?'))});
  if (found != answers_.end()) return found->second;
  if (otherwise_) return *otherwise_;
  FakeAnswer missing;
  missing.status = 404;
  missing.body = R"({"ok":false,"error":"The fake has no answer for this request."})";
  return missing;
}

void FakeService::WaitOut(std::chrono::milliseconds delay) {
  if (delay.count() <= 0) return;
  std::unique_lock<std::mutex> guard(lock_);
  // The wait gives up the lock, so other requests go on meanwhile.
  stopping_.wait_for(guard, delay, [this] { return stopped_; });
}

void* FakeService::OnUri(void*, const char* uri, MHD_Connection*) {
  auto exchange = std::make_unique<Exchange>();
  exchange->request.target = uri ? uri : "";
  // The library hands this pointer to OnRequest as the initial state.
  return exchange.release();  // owned by the connection until OnCompleted
}

void FakeService::OnCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  std::unique_ptr<Exchange> done(static_cast<Exchange*>(*state));
  *state = nullptr;
}

MHD_Result FakeService::OnRequest(void* self, MHD_Connection* connection, const char*,
                                  const char* method, const char*, const char* uploadData,
                                  size_t* uploadSize, void** state) {
  auto* fake = static_cast<FakeService*>(self);
  auto* exchange = static_cast<Exchange*>(*state);
  FakeRequest& request = exchange->request;
  if (!exchange->started) {
    exchange->started = true;
    request.method = method ? method : "";
    MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectHeader, &request.headers);
    // Returning without a response lets the library go on to read the body.
    return MHD_YES;
  }
  if (*uploadSize > 0) {
    request.body.append(uploadData, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  {
    std::lock_guard<std::mutex> guard(fake->lock_);
    // Logged before the delay, so a test can see a request whose answer is still pending. The
    // block ends here because Lookup takes the same lock.
    fake->requests_.push_back(request);
  }
  const FakeAnswer answer = fake->Lookup(request.method, request.target);
  fake->WaitOut(answer.delay);
  return fake->Respond(connection, answer);
}

MHD_Result FakeService::Respond(MHD_Connection* connection, const FakeAnswer& answer) {
  // The buffer is copied because the answer dies when OnRequest returns, possibly before it is
  // sent.
  MHD_Response* response =
      answer.streamedBytes > 0
          ? MHD_create_response_from_callback(answer.streamedBytes, 64 * 1024, &StreamFiller,
                                              nullptr, nullptr)
          : MHD_create_response_from_buffer(
                answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  for (const auto& [name, value] : answer.headers)
    MHD_add_response_header(response, name.c_str(), value.c_str());
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  // Drops only this function's reference; a queued response keeps its own.
  MHD_destroy_response(response);
  return queued;
}

}  // namespace tandaro::test
