// A stand-in for an outside HTTP service (the maker service, a payment gateway, a messaging
// provider, the backup vault) on 127.0.0.1 and an ephemeral port. It records every request it
// receives and answers from a table the test fills: method and target to status, headers and
// body, with an optional delay, or a large generated body streamed without being held in memory.
#pragma once

#include <microhttpd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandaro::test {

using HeaderLines = std::vector<std::pair<std::string, std::string>>;

struct FakeRequest {
  std::string method;
  std::string target;   // path and query exactly as sent
  HeaderLines headers;  // in arrival order, names as sent
  std::string body;

  // The first header of that name (compared without case), or "" when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

struct FakeAnswer {
  int status = 200;
  HeaderLines headers;
  std::string body;
  std::chrono::milliseconds delay{0};  // waited before answering (cut short when the fake stops)
  uint64_t streamedBytes = 0;          // when not 0, the body is this many "x" bytes, generated

  // A 302 to the location.
  static FakeAnswer Redirect(const std::string& location);
};

class FakeService {
 public:
  // Starts listening. Throws std::runtime_error when it cannot.
  FakeService();
  // Stops; requests still waiting out a delay are answered at once.
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // "http://127.0.0.1:<port>", no trailing "/".
  std::string BaseUrl() const;
  uint16_t Port() const { return port_; }

  // Answers method and target with the answer from now on. A target with a query matches only
  // that query; a bare path matches that path whatever the query. Unset targets get 404.
  void Answer(const std::string& method, const std::string& target, FakeAnswer answer);
  // Answers every request that has no answer of its own with the answer, instead of a 404.
  void AnswerEveryOther(FakeAnswer answer);

  // Every request received so far, oldest first.
  std::vector<FakeRequest> Requests() const;

 private:
  struct Exchange;
  static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url,
                              const char* method, const char* version, const char* uploadData,
                              size_t* uploadSize, void** state);
  static void* OnUri(void* self, const char* uri, MHD_Connection* connection);
  static void OnCompleted(void* self, MHD_Connection* connection, void** state,
                          MHD_RequestTerminationCode code);

  FakeAnswer Lookup(const std::string& method, const std::string& target) const;
  MHD_Result Respond(MHD_Connection* connection, const FakeAnswer& answer);
  void WaitOut(std::chrono::milliseconds delay);

  mutable std::mutex lock_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::map<std::pair<std::string, std::string>, FakeAnswer> answers_;
  std::optional<FakeAnswer> otherwise_;
  std::vector<FakeRequest> requests_;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t port_ = 0;
};

}  // namespace tandaro::test
