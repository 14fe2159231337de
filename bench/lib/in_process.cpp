#include "bench/lib/in_process.h"

#include <chrono>
#include <stdexcept>

#include "api/uapi.h"

namespace tandaro::bench {

double TimedGet(TChamaApiThread& server, const std::string& path, const QueryPairs& query,
                size_t* bytes) {
  THttpRequest request;
  request.method = "GET";
  request.path = path;
  request.query = query;
  THttpResponse response;
  const auto start = std::chrono::steady_clock::now();
  server.HandleRequest(request, response);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (response.status != 200)
    throw std::runtime_error(path + " answered " + std::to_string(response.status) + ": " +
                             response.body);
  if (bytes) *bytes = response.body.size();
  return ms;
}

}  // namespace tandaro::bench
