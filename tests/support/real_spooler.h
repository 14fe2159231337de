// The computer's real print spooler (CUPS) for tests that print for real. The scheduler is
// started when none runs and then stopped at the end; queues of the test's own are added under
// unique names and removed at the end whatever happened, the system default is put back, and the
// PDFs the tests print are removed. One test at a time uses the spooler: a lock file shared by
// every test process serialises them. The spooler's tools run in the C locale, with
// /usr/sbin on PATH for the administration tools and no LPDEST or PRINTER to steer jobs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tandaro::test {

class RealSpooler {
 public:
  // Waits for the shared lock, then makes sure a scheduler runs, starting one when none does.
  RealSpooler();
  ~RealSpooler();
  RealSpooler(const RealSpooler&) = delete;
  RealSpooler& operator=(const RealSpooler&) = delete;

  // Why the spooler cannot be used on this computer ("" when it can): no scheduler and none
  // would start, or it refused to add a queue.
  const std::string& Unavailable() const { return unavailable_; }

  // Adds an enabled queue of the test's own and returns its name; "" when the spooler refused,
  // with Unavailable() giving its words. A PDF queue prints through cups-pdf into this user's
  // PDF folder; a socket queue is a raw queue (no driver, jobs pass untouched) whose device is
  // the AppSocket printer at socket://127.0.0.1:port.
  std::string AddPdfQueue();
  std::string AddSocketQueue(int port);

  // Runs a spooler tool (cupsdisable, cupsreject, lpstat …); a failure fails the test.
  void Run(const std::vector<std::string>& command);
  // Makes the queue the system default; the earlier default comes back at the end.
  void SetDefault(const std::string& queue);

  // The text of the next PDF a job on the PDF queue wrote, once the queue has no unfinished job,
  // laid out in lines and columns as printed; the PDF is removed. "" (with a test failure) when
  // none came in time.
  std::string TakePdfText(const std::string& queue);

 private:
  bool StartScheduler();
  std::string AddQueue(const std::string& kind, const std::vector<std::string>& setup);
  bool WaitUntilIdle(const std::string& queue, std::chrono::steady_clock::time_point deadline);
  std::vector<std::string> PdfsNotSeen() const;

  ScopedEnv path_;
  ScopedEnv locale_;
  ScopedEnv lpdest_;
  ScopedEnv printer_;
  int lockFd_ = -1;
  std::string unavailable_;
  pid_t startedScheduler_ = -1;
  std::vector<std::string> queues_;
  std::optional<std::string> earlierDefault_;  // set once the test changed the default
  std::string pdfFolder_;
  bool pdfFolderExisted_ = false;
  std::set<std::string> pdfsSeen_;
  TempDir scratch_;
};

}  // namespace tandaro::test
