#include "tests/support/real_spooler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/process.h"

extern char** environ;

namespace tandaro::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kLockFile[] = "/tmp/tandaro-real-spooler.lock";
// A scheduler coming up, a job going through a filter chain: each well within this.
constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kPoll = std::chrono::milliseconds(100);

std::string PathWithAdminTools() {
  const char* path = std::getenv("PATH");
  return std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
}

// Runs a spooler tool; its output, trimmed, in `output`. False when it failed or is missing.
bool Tool(const std::vector<std::string>& command, std::string* output = nullptr) {
  std::string said;
  bool ok = false;
  try {
    const auto result = tandaro::process::RunProcess(
        command[0], std::vector<std::string>(command.begin() + 1, command.end()), 15000);
    said = result.output;
    ok = result.ok;
  } catch (const std::runtime_error&) {
    said = command[0] + " is not installed";
  }
  if (output) *output = said;
  return ok;
}

bool SchedulerRunning() {
  std::string said;
  return Tool({"lpstat", "-r"}, &said) && said == "scheduler is running";
}

// The value of a cups-pdf setting in its configuration file, or the fallback when it is unset,
// with ${HOME} and ${USER} standing for the user the jobs run as (the one running the tests).
std::string CupsPdfSetting(const std::string& key, const std::string& fallback) {
  std::string value = fallback;
  std::ifstream config("/etc/cups/cups-pdf.conf");
  for (std::string line; std::getline(config, line);) {
    if (line.rfind(key + " ", 0) == 0 || line.rfind(key + "\t", 0) == 0)
      value = line.substr(key.size() + 1);
  }
  value.erase(0, value.find_first_not_of(" \t"));
  value.erase(value.find_last_not_of(" \t\r") + 1);
  const passwd* user = ::getpwuid(::getuid());
  if (!user) return value;
  for (const auto& [variable, meaning] :
       {std::pair<std::string, std::string>{"${HOME}", user->pw_dir}, {"${USER}", user->pw_name}}) {
    for (size_t at; (at = value.find(variable)) != std::string::npos;)
      value.replace(at, variable.size(), meaning);
  }
  return value;
}

size_t Characters(const std::string& utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The printed text rebuilt from the words' boxes (pdftotext -tsv) on the page's fixed pitch:
// each word at the column and line its position gives, so runs of spaces and blank lines come
// out as they were printed (pdftotext's own layout mode guesses spaces and drops some).
std::string TextFromWordBoxes(const std::string& tsv) {
  struct Word {
    int page;
    double left, top, width;
    std::string text;
  };
  std::vector<Word> words;
  std::istringstream rows(tsv);
  for (std::string row; std::getline(rows, row);) {
    std::vector<std::string> cells;
    std::istringstream cellText(row);
    for (std::string cell; std::getline(cellText, cell, '\t');) cells.push_back(cell);
    if (cells.size() == 12 && cells[0] == "5")  // level 5: one word
      words.push_back({std::stoi(cells[1]), std::stod(cells[6]), std::stod(cells[7]),
                       std::stod(cells[8]), cells[11]});
  }
  if (words.empty()) return "";
  const Word& widest = *std::max_element(
      words.begin(), words.end(), [](const Word& a, const Word& b) { return a.width < b.width; });
  const double pitch = widest.width / static_cast<double>(Characters(widest.text));
  double margin = words[0].left, top = words[0].top, lineStep = 1e9;
  for (const Word& word : words) {
    margin = std::min(margin, word.left);
    top = std::min(top, word.top);
    for (const Word& other : words) {
      if (other.page == word.page && other.top - word.top > 1)
        lineStep = std::min(lineStep, other.top - word.top);
    }
  }
  // (page, line) → column → word
  std::map<std::pair<int, long>, std::map<long, std::string>> lines;
  for (const Word& word : words)
    lines[{word.page, std::lround((word.top - top) / lineStep)}]
         [std::lround((word.left - margin) / pitch)] = word.text;
  std::string text;
  std::pair<int, long> next{1, 0};
  for (const auto& [place, line] : lines) {
    if (place.first != next.first) next = {place.first, 0};  // a page starts at its first line
    for (; next.second < place.second; ++next.second) text += "\n";
    size_t column = 0;
    for (const auto& [start, word] : line) {
      const size_t at = static_cast<size_t>(start);
      text.append(at > column ? at - column : (column > 0 ? 1 : 0), ' ');
      text += word;
      column = std::max(at, column) + Characters(word);
    }
    text += "\n";
    ++next.second;
  }
  return text;
}

}  // namespace

RealSpooler::RealSpooler()
    : path_("PATH", PathWithAdminTools()),
      locale_("LC_ALL", "C"),
      lpdest_("LPDEST", std::nullopt),
      printer_("PRINTER", std::nullopt) {
  lockFd_ = ::open(kLockFile, O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX) != 0)
    throw std::runtime_error(std::string("cannot lock ") + kLockFile);
  if (!SchedulerRunning() && !StartScheduler()) return;
  pdfFolder_ = CupsPdfSetting("Out", "${HOME}/PDF");
  pdfFolderExisted_ = std::filesystem::is_directory(pdfFolder_);
}

RealSpooler::~RealSpooler() {
  const std::string logFolder = CupsPdfSetting("Log", "/var/log/cups");
  for (const std::string& queue : queues_) {
    Tool({"lpadmin", "-x", queue});  // cancels whatever it still holds
    std::error_code ignored;
    std::filesystem::remove(logFolder + "/cups-pdf-" + queue + "_log", ignored);
  }
  if (earlierDefault_ && !earlierDefault_->empty()) Tool({"lpadmin", "-d", *earlierDefault_});
  if (!pdfFolderExisted_ && !pdfFolder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(pdfFolder_, ignored);  // only when cups-pdf made it and it is empty
  }
  if (startedScheduler_ > 0) {
    ::kill(startedScheduler_, SIGTERM);
    int status = 0;
    const auto deadline = Clock::now() + kPatience;
    while (::waitpid(startedScheduler_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(startedScheduler_, SIGKILL);
        ::waitpid(startedScheduler_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ::close(lockFd_);
}

// Starts cupsd in the foreground as this process's child and waits until it answers.
bool RealSpooler::StartScheduler() {
  std::string program = "cupsd", foreground = "-f";
  char* argv[] = {program.data(), foreground.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "cupsd", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    unavailable_ = "the print spooler is not running and cupsd is not installed";
    return false;
  }
  startedScheduler_ = pid;
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      startedScheduler_ = -1;
      unavailable_ = "the print spooler is not running and cupsd could not start (exit status " +
                     std::to_string(WEXITSTATUS(status)) + ")";
      return false;
    }
    if (SchedulerRunning()) return true;
    std::this_thread::sleep_for(kPoll);
  }
  unavailable_ = "cupsd was started but did not answer within 20 s";
  return false;
}

std::string RealSpooler::AddQueue(const std::string& kind, const std::vector<std::string>& setup) {
  if (!unavailable_.empty()) return "";
  const std::string name = "tandaro-test-" + std::to_string(::getpid()) + "-" +
                           std::to_string(queues_.size() + 1) + "-" + kind;
  std::vector<std::string> command = {"lpadmin", "-p", name, "-E"};
  command.insert(command.end(), setup.begin(), setup.end());
  queues_.push_back(name);  // removed at the end even if adding it half failed
  std::string said;
  if (!Tool(command, &said)) {
    unavailable_ = "the print spooler refused to add a queue: " + said;
    return "";
  }
  return name;
}

std::string RealSpooler::AddPdfQueue() {
  for (const std::string& name : PdfsNotSeen()) pdfsSeen_.insert(name);  // other people's
  // Poppler's cairo renderer keeps the page's text readable in the PDF; with the other
  // renderers pdftotext reads it back as the wrong characters.
  return AddQueue("pdf", {"-v", "cups-pdf:/", "-m", "lsb/usr/cups-pdf/CUPS-PDF_noopt.ppd", "-o",
                          "pdftops-renderer-default=pdftocairo"});
}

std::string RealSpooler::AddSocketQueue(int port) {
  // No model: a queue without a driver passes every job to the device untouched.
  return AddQueue("socket", {"-v", "socket://127.0.0.1:" + std::to_string(port)});
}

void RealSpooler::Run(const std::vector<std::string>& command) {
  std::string said;
  EXPECT_TRUE(Tool(command, &said)) << command[0] << ": " << said;
}

void RealSpooler::SetDefault(const std::string& queue) {
  if (!earlierDefault_) {
    std::string said;
    Tool({"lpstat", "-d"}, &said);
    const std::string prefix = "system default destination: ";
    earlierDefault_ = said.rfind(prefix, 0) == 0 ? said.substr(prefix.size()) : "";
  }
  Run({"lpadmin", "-d", queue});
}

bool RealSpooler::WaitUntilIdle(const std::string& queue, Clock::time_point deadline) {
  std::string pending;
  while (!Tool({"lpstat", "-o", queue}, &pending) || !pending.empty()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

std::vector<std::string> RealSpooler::PdfsNotSeen() const {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(pdfFolder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".pdf" && !pdfsSeen_.count(name)) found.push_back(name);
  }
  return found;
}

std::string RealSpooler::TakePdfText(const std::string& queue) {
  const auto deadline = Clock::now() + kPatience;
  if (!WaitUntilIdle(queue, deadline)) {
    ADD_FAILURE() << "the job on " << queue << " did not finish within 20 s";
    return "";
  }
  std::vector<std::string> fresh;
  while ((fresh = PdfsNotSeen()).empty()) {
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "no PDF appeared in " << pdfFolder_ << " within 20 s";
      return "";
    }
    std::this_thread::sleep_for(kPoll);
  }
  EXPECT_EQ(fresh.size(), 1u) << "one job, one PDF";
  const std::string pdf = pdfFolder_ + "/" + fresh[0];
  const std::string text = scratch_.File("pdf.txt");
  std::string said;
  EXPECT_TRUE(Tool({"pdftotext", "-tsv", "-enc", "UTF-8", pdf, text}, &said)) << said;
  for (const std::string& name : fresh) std::filesystem::remove(pdfFolder_ + "/" + name);
  return TextFromWordBoxes(ReadWholeFile(text));
}

}  // namespace tandaro::test
