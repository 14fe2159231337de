/*
 * Builds a request by hand and calls the server's HandleRequest on the calling thread, timing only
 * that call. TimedGet and TimedPost differ in the request they fill in; both hand it to Timed,
 * which checks the answer after the clock has stopped.
 */
#include "bench/lib/in_process.h"

#include <chrono>
#include <stdexcept>

#include "api/uapi.h"

namespace tandaro::bench {

namespace {

double Timed(TChamaApiThread& server, THttpRequest& request, size_t* bytes) {
  THttpResponse response;
  const auto start = std::chrono::steady_clock::now();
  server.HandleRequest(request, response);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (response.status != 200)
    throw std::runtime_error(request.path + " answered " + std::to_string(response.status) +
                             ": " + response.body.substr(0, 300));
  // Reached only for a 200 answer, so after a throw *bytes keeps its old value.
  if (bytes) *bytes = response.body.size();
  return ms;
}

}  // namespace

double TimedGet(TChamaApiThread& server, const std::string& path, const QueryPairs& query,
                size_t* bytes) {
  THttpRequest request;
  request.method = "GET";
  request.path = path;
  request.query = query;
  return Timed(server, request, bytes);
}

double TimedPost(TChamaApiThread& server, const std::string& path, std::string body,
                 size_t* bytes) {
  THttpRequest request;
  request.method = "POST";
  request.path = path;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = std::move(body);
  return Timed(server, request, bytes);
}

}  // namespace tandaro::bench
