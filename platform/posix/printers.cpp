#include "platform/printers.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <stdexcept>

#include "base/text_util.h"
#include "platform/process.h"

namespace tandaro::printers {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the spooler tool in the C locale, so its report reads the same on every system. Nothing
// when the tool cannot be started, fails or runs out of time.
bool RunSpoolerTool(std::vector<std::string> arguments, Clock::time_point deadline,
                    std::string& output) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  arguments.insert(arguments.begin(), "LC_ALL=C");
  try {
    const auto result = tandaro::process::RunProcess("env", arguments, static_cast<int>(left));
    output = result.output;
    return result.ok;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// The text after `prefix` on a line that starts with it, up to `end` (or the line's end).
bool Field(const std::string& line, const std::string& prefix, const std::string& end,
           std::string& value) {
  if (line.rfind(prefix, 0) != 0) return false;
  const size_t stop = end.empty() ? std::string::npos : line.find(end, prefix.size());
  value = line.substr(prefix.size(),
                      stop == std::string::npos ? std::string::npos : stop - prefix.size());
  return !value.empty();
}

// Milliseconds since the system started, as a temporary file's stamp.
long long Ticks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A job's bytes in a file of their own, removed when this goes out of scope.
class JobFile {
 public:
  JobFile(const std::string& folder, const std::string& bytes) {
    for (long long ticks = Ticks();; ++ticks) {  // a name in use moves on to the next stamp
      path_ = folder + "print_" + std::to_string(ticks) + ".txt";
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        written_ = WriteAll(fd, bytes);
        ::close(fd);
        return;
      }
      if (errno != EEXIST) {
        path_.clear();
        return;
      }
    }
  }
  ~JobFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;

  bool ready() const { return !path_.empty() && written_; }
  const std::string& path() const { return path_; }

 private:
  static bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  std::string path_;
  bool written_ = false;
};

}  // namespace

std::vector<PrinterInfo> ListPrinters(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<PrinterInfo> printers;
  std::string report;
  if (!RunSpoolerTool({"lpstat", "-p"}, deadline, report)) return printers;
  std::istringstream queues(report);
  for (std::string line; std::getline(queues, line);) {
    PrinterInfo printer;
    if (!Field(line, "printer ", " ", printer.name)) continue;  // reasons, on indented lines
    printer.enabled = line.rfind("printer " + printer.name + " disabled", 0) != 0;
    printers.push_back(std::move(printer));
  }

  std::string defaultName;
  if (RunSpoolerTool({"lpstat", "-d"}, deadline, report))
    Field(tandaro::text::Trim(report), "system default destination: ", "", defaultName);
  std::string devices;
  RunSpoolerTool({"lpstat", "-v"}, deadline, devices);
  for (PrinterInfo& printer : printers) {
    printer.isDefault = printer.name == defaultName;
    std::istringstream lines(devices);
    for (std::string line; std::getline(lines, line);)
      if (Field(line, "device for " + printer.name + ": ", "", printer.device)) break;
  }
  return printers;
}

PrintResult PrintBytes(const std::string& printer, const std::string& bytes, PrintMode mode,
                       const std::string& tempFolder, int timeoutMs) {
  if (!printer.empty() && printer[0] == '-')
    return {false, "the printer name \"" + printer + "\" is not valid"};
  JobFile job(tempFolder, bytes);
  if (!job.ready()) return {false, "the print file could not be written"};
  std::vector<std::string> arguments;
  if (!printer.empty()) arguments.insert(arguments.end(), {"-d", printer});
  if (mode == PrintMode::kRaw) arguments.insert(arguments.end(), {"-o", "raw"});
  arguments.push_back(job.path());
  try {
    const auto result = tandaro::process::RunProcess("lp", arguments, timeoutMs);
    return {result.ok, result.output};
  } catch (const std::runtime_error&) {
    return {false, ""};  // no spooler on this computer
  }
}

}  // namespace tandaro::printers
