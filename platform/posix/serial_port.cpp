/*
 * Opens a character device as a raw serial line and moves bytes over it against a deadline. The
 * constructor leaves fd_ at -1 unless every check and setting succeeds, and Write and ReadUntil
 * return false on such a port. The descriptor is non-blocking, so both wait in poll for the time
 * MillisecondsLeft still gives and then transfer what the line takes or offers.
 * SerialPortCandidates stands apart: it lists paths and opens none of them.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "base/text_util.h"
#include "platform/environment.h"
#include "platform/paths.h"

namespace tandaro::serial {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time-out as a wait without end.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool SetRaw115200(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  ::cfmakeraw(&settings);
  // CSIZE is a mask over the character-size bits, so it is cleared before CS8 is set. CLOCAL makes
  // the line ignore carrier detect, and CREAD turns the receiver on.
  settings.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  if (::cfsetispeed(&settings, B115200) != 0 || ::cfsetospeed(&settings, B115200) != 0)
    return false;
  return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

TSerialPort::TSerialPort(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return;
  // O_NOCTTY stops the device from becoming the controlling terminal, O_NONBLOCK keeps open from
  // waiting for a carrier, and O_CLOEXEC closes the descriptor in programs started by exec.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  // Checked again on the open descriptor, so a path swapped after the first look is refused.
  if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || !::isatty(fd) || !SetRaw115200(fd)) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

TSerialPort::~TSerialPort() {
  if (fd_ >= 0) ::close(fd_);
}

bool TSerialPort::Write(std::string_view bytes, std::chrono::milliseconds limit) {
  if (fd_ < 0) return false;
  const auto deadline = Clock::now() + limit;
  while (!bytes.empty()) {
    pollfd ready{fd_, POLLOUT, 0};
    // The time left is worked out anew each round, so an interrupted wait does not start the limit
    // afresh.
    const int waited = ::poll(&ready, 1, MillisecondsLeft(deadline));
    if (waited < 0 && errno == EINTR) continue;
    if (waited <= 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    // write may take only a part: if 4 of 10 bytes went out, the next round offers the other 6.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool TSerialPort::ReadUntil(std::string& received, std::chrono::milliseconds limit,
                            const std::function<bool(const std::string&)>& done) {
  if (fd_ < 0) return false;
  const auto deadline = Clock::now() + limit;
  // Asked before each wait, so text already in received can satisfy done without any read. Whole
  // chunks are appended, so received may run on past what done looked for.
  while (!done(received)) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd ready{fd_, POLLIN, 0};
    const int waited = ::poll(&ready, 1, left);
    if (waited < 0 && errno == EINTR) continue;
    if (waited == 0) return false;
    // POLLIN is tested before the hang-up flags, so bytes that arrived ahead of a hang-up are
    // still read.
    if (waited < 0 || !(ready.revents & POLLIN)) {
      // A hung-up line has nothing more to say.
      if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
      continue;
    }
    char buffer[512];
    const ssize_t count = ::read(fd_, buffer, sizeof buffer);
    if (count > 0) {
      received.append(buffer, static_cast<size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> SerialPortCandidates() {
  std::vector<std::string> ports;
  if (const auto configured = tandaro::environment::Value("ORVANE_SERIAL_PORTS")) {
    std::istringstream list(*configured);
    for (std::string port; std::getline(list, port, ',');)
      if (!tandaro::text::Trim(port).empty()) ports.push_back(tandaro::text::Trim(port));
    return ports;
  }
  const std::vector<std::string> devices = tandaro::paths::DeviceNamesIn("/dev");
  // With the prefixes in the outer loop, ports are grouped by kind, and each group keeps the order
  // of devices.
  for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"})
    for (const std::string& name : devices)
      if (name.rfind(prefix, 0) == 0) ports.push_back("/dev/" + name);
  return ports;
}

}  // namespace tandaro::serial
