/*
 * Measures HTTP throughput by running wrk as a child process, and offers a fixed-answer server as
 * a yardstick. RunWrk turns the options into command-line arguments, collects the child's standard
 * output through a pipe and picks the rate out of the text. The server passes its own address to a
 * static callback that reads its strings, so the object must stay where it is while the daemon
 * runs.
 */
#include "bench/lib/load.h"

#include <microhttpd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace tandaro::bench {

struct MinimalServerAccess {
  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char*, const char*,
                              const char*, const char*, size_t* uploadSize, void** state) {
    static int marker;
    // libmicrohttpd calls this several times per request. The first call only plants a non-null
    // token in the state, so later calls for the same request get past this point.
    if (*state == nullptr) {
      *state = &marker;
      return MHD_YES;
    }
    // Setting the size to zero reports the body chunk as consumed; the reply waits for the call
    // that brings no more data.
    if (*uploadSize > 0) {
      *uploadSize = 0;
      return MHD_YES;
    }
    auto* self = static_cast<MinimalServer*>(cls);
    // The response points into body_ without copying it, which holds because the destructor stops
    // the daemon before the members are destroyed.
    MHD_Response* response = MHD_create_response_from_buffer(
        self->body_.size(), const_cast<char*>(self->body_.data()), MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(response, "Content-Type", self->contentType_.c_str());
    MHD_add_response_header(response, "Connection", "close");
    MHD_add_response_header(response, "Cache-Control", "no-cache");
    MHD_Result rc = MHD_queue_response(connection, static_cast<unsigned>(self->status_), response);
    MHD_destroy_response(response);
    return rc;
  }
};

MinimalServer::MinimalServer(int status, std::string contentType, std::string body)
    : status_(status), contentType_(std::move(contentType)), body_(std::move(body)) {
  // Port 0 lets the system choose a free port, which is read back below.
  daemon_ = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, 0, nullptr,
      nullptr, &MinimalServerAccess::OnRequest, this, MHD_OPTION_END);
  if (!daemon_) throw std::runtime_error("minimal server could not start");
  port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;
}

MinimalServer::~MinimalServer() { MHD_stop_daemon(daemon_); }

double RunWrk(const std::string& url, const WrkOptions& options) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::vector<std::string> args = {"wrk",
                                   "-t" + std::to_string(options.threads),
                                   "-c" + std::to_string(options.connections),
                                   "-d" + std::to_string(options.seconds) + "s"};
  if (!options.luaScript.empty()) {
    args.push_back("-s");
    args.push_back(options.luaScript);
  }
  args.push_back(url);
  std::vector<char*> argv;
  // These pointers reach into the strings in args, so args must not change from here on.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "wrk", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return -1;
  }
  // Output is read to its end before waitpid, so wrk cannot stall on a full pipe.
  std::string output;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::smatch m;
  if (!std::regex_search(output, m, std::regex("Requests/sec:\\s+([0-9.]+)"))) return -1;
  return std::atof(m[1].str().c_str());
}

// Gives -1 when the file or the line is absent; atol skips the blanks after the six-character
// label.
long PeakRssKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace tandaro::bench
