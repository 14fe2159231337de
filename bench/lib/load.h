// Load generation for the HTTP benchmarks: runs wrk against a URL and reads back its
// requests-per-second figure, and a minimal libmicrohttpd server to measure against.
#pragma once

#include <cstdint>
#include <string>

struct MHD_Daemon;

namespace tandaro::bench {

struct WrkOptions {
  int threads = 2;
  int connections = 8;
  int seconds = 4;
  std::string luaScript;  // optional wrk script (for POST bodies)
};

// Requests per second wrk reached, or a negative value when wrk could not run.
double RunWrk(const std::string& url, const WrkOptions& options);

// A bare libmicrohttpd server in the same threading mode as ours, answering every request with
// the given status, content type and body plus the same two headers ours sends.
class MinimalServer {
 public:
  MinimalServer(int status, std::string contentType, std::string body);
  ~MinimalServer();
  uint16_t Port() const { return port_; }

 private:
  int status_;
  std::string contentType_;
  std::string body_;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t port_ = 0;
  friend struct MinimalServerAccess;
};

// Peak resident memory (VmHWM) of this process in KiB.
long PeakRssKiB();

}  // namespace tandaro::bench
