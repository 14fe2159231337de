// Starting the built program in tests: a free loopback port, and the program run headless from
// its own folder with TANDARO_PORT set, as a user would start it (from another working folder).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_client.h"

extern char** environ;

namespace tandaro::test {

// A whole number from the environment (round counts, seeds of long runs), or the fallback when
// it is unset or empty.
inline uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// A loopback port that was free a moment ago.
inline int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Starts appDir + "tandaro --headless" on `port` (this process's environment otherwise), with
// "/" as its working folder and its standard output written to stdoutPath. Returns the child's
// process id, or -1 when it could not be started.
inline pid_t StartHeadless(const std::string& appDir, int port, const std::string& stdoutPath) {
  std::string exe = appDir + "tandaro";
  std::string headless = "--headless";
  char* argv[] = {exe.data(), headless.data(), nullptr};
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("TANDARO_PORT=", 0) != 0) envText.emplace_back(*e);
  envText.push_back("TANDARO_PORT=" + std::to_string(port));
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits for the child to exit; kills it after the time limit. Returns the wait status or -1.
inline int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

// The built program running headless from its own copied folder, killed (SIGKILL) when it
// goes out of scope.
class HeadlessProgram {
 public:
  explicit HeadlessProgram(const std::string& appDir) : appDir_(appDir) {}
  ~HeadlessProgram() { Kill(); }

  // Starts it on a free port and waits until the ledger answers.
  bool Start() {
    port_ = FreePort();
    pid_ = StartHeadless(appDir_, port_, "/dev/null");
    if (pid_ <= 0) return false;
    for (int i = 0; i < 500; ++i) {
      if (HttpGet(Url("/api/state")).status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Asks it to stop as a user would (SIGTERM) and waits up to the limit. Returns the wait status,
  // or -1 when it had to be killed.
  int Stop(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const int status = WaitExit(pid_, limit);
    pid_ = -1;
    return status;
  }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }

 private:
  std::string appDir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace tandaro::test
