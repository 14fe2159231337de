/*
 * Turns SIGINT and SIGTERM into the flag g_stop plus a byte in a pipe that wakes WaitForStop.
 * Nothing reads that byte out, so the pipe stays readable and later waits also return at once.
 */
#include "platform/signals.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>

namespace tandaro::signals {
namespace {

std::atomic<bool> g_stop{false};
int g_wakePipe[2] = {-1, -1};

// Runs in signal context, so it keeps to an atomic store and write, which is async-signal-safe.
void OnStopSignal(int) {
  g_stop.store(true);
  if (g_wakePipe[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wakePipe[1], &byte, 1);
  }
}

}  // namespace

void InstallStopHandlers() {
  // A repeated call keeps the first pipe. If none can be made, WaitForStop falls back to a plain
  // sleep.
  if (g_wakePipe[0] < 0 && ::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wakePipe[0] = g_wakePipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return g_stop.load(); }

bool WaitForStop(int milliseconds) {
  if (g_stop.load()) return true;
  if (g_wakePipe[0] < 0) {
    ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
    return g_stop.load();
  }
  // A signal landing between the check above and poll is not missed, since its byte is already
  // waiting.
  struct pollfd fd {g_wakePipe[0], POLLIN, 0};
  ::poll(&fd, 1, milliseconds);
  return g_stop.load();
}

}  // namespace tandaro::signals
