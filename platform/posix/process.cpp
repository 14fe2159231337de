#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

#include "base/text_util.h"
#include "platform/paths.h"

extern char** environ;

namespace tandaro::process {
namespace {

// Owns one descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Starts argv[0] (looked up on PATH). The child reads /dev/null; when outputFd >= 0 its standard
// output and error both go there. It inherits no other descriptor, has an empty signal mask and
// default signal actions (this process ignores SIGPIPE, which a child such as `yes | head` must
// not inherit), and leads a process group of its own (so it can be killed with everything it
// started) or a session of its own when asked. Returns 0, or the errno of the failure.
enum class Grouping { kInherit, kOwnGroup, kOwnSession };
int Spawn(const std::vector<std::string>& argv, int outputFd, Grouping grouping, pid_t& pid) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
  }
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (grouping == Grouping::kOwnGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  } else if (grouping == Grouping::kOwnSession) {
    flags |= POSIX_SPAWN_SETSID;
  }
  posix_spawnattr_setflags(&attr, flags);

  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// Appends what the non-blocking descriptor holds now. Returns false at end of file (or on a read
// error, which ends the stream just the same).
bool ReadAvailable(int fd, std::string& out) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, static_cast<size_t>(n));
    } else if (n == 0) {
      return false;
    } else if (errno == EAGAIN) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

// Without a process descriptor (an old kernel) the end of the child is noticed by looking this
// often.
constexpr int kExitCheckMs = 25;

// Starts the program without waiting for it; the child is reaped in the background so it never
// lingers as a zombie.
bool StartUnwaited(const std::vector<std::string>& argv, Grouping grouping) {
  if (argv.empty()) return false;
  pid_t pid = 0;
  if (Spawn(argv, -1, grouping, pid) != 0) return false;
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace

bool StartDetached(const std::vector<std::string>& argv) {
  return StartUnwaited(argv, Grouping::kInherit);
}

bool StartInOwnSession(const std::vector<std::string>& argv) {
  return StartUnwaited(argv, Grouping::kOwnSession);
}

bool OpenUrl(const std::string& url) { return StartDetached({"xdg-open", url}); }

int CurrentProcessId() { return static_cast<int>(::getpid()); }

std::vector<std::string> CurrentArguments() {
  // NUL-separated, each argument ended by one NUL; the first is the program's own name.
  const std::optional<std::string> text = tandaro::paths::ReadWholeFile("/proc/self/cmdline");
  std::vector<std::string> arguments;
  if (!text) return arguments;
  size_t start = 0;
  while (start < text->size()) {
    const size_t end = std::min(text->find('\0', start), text->size());
    arguments.push_back(text->substr(start, end - start));
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         int timeoutMs) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("Cannot capture a program's output: ") +
                             std::strerror(errno));
  Descriptor output(ends[0]);
  Descriptor writeEnd(ends[1]);

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  pid_t pid = 0;
  const int rc = Spawn(argv, writeEnd.get(), Grouping::kOwnGroup, pid);
  writeEnd.Close();  // from here only the child (and what it starts) holds the writing end
  if (rc != 0)
    throw std::runtime_error("Cannot start the program \"" + program + "\": " + std::strerror(rc));

  ::fcntl(output.get(), F_SETFL, O_NONBLOCK);
  // Readable once the child has ended, so the wait needs no polling. (Called directly: this
  // glibc's header declares it without C linkage.)
  Descriptor exitWatch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  ProcessResult result;
  std::string captured;
  int status = W_EXITCODE(1, 0);  // what is reported if the exit status cannot be read
  bool ended = false;
  while (!ended) {
    int waitMs = -1;
    if (timeoutMs > 0) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (elapsed >= timeoutMs) {
        ::kill(-pid, SIGKILL);  // the child's whole group: a grandchild must not outlive it
        result.timedOut = true;
        break;
      }
      waitMs = static_cast<int>(timeoutMs - elapsed);
    }
    if (!exitWatch.open() && (waitMs < 0 || waitMs > kExitCheckMs)) waitMs = kExitCheckMs;

    pollfd watched[2];
    nfds_t count = 0;
    if (output.open()) watched[count++] = {output.get(), POLLIN, 0};
    if (exitWatch.open()) watched[count++] = {exitWatch.get(), POLLIN, 0};
    ::poll(watched, count, waitMs);  // an interruption just goes round again

    if (output.open() && !ReadAvailable(output.get(), captured)) output.Close();
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    ended = waited == pid || (waited < 0 && errno != EINTR);
  }
  if (!ended) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // What the child wrote before it ended is in the pipe already; a grandchild that still holds
  // the pipe open is not waited for.
  if (output.open()) ReadAvailable(output.get(), captured);

  result.output = tandaro::text::Trim(captured);
  if (result.timedOut) {
    result.exitCode = 1;
  } else if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 128 + WTERMSIG(status);
  }
  result.ok = !result.timedOut && WIFEXITED(status) && result.exitCode == 0;
  return result;
}

}  // namespace tandaro::process
