// The computer's print queues through the system spooler's command-line tools (lpstat, lp,
// found on PATH): listing the queues and sending a job to one. Every tool runs with an argument
// vector, so a printer name reaches the spooler as one argument that nothing parses.
#pragma once

#include <string>
#include <vector>

namespace tandaro::printers {

struct PrinterInfo {
  std::string name;
  std::string device;  // where the queue sends its jobs (a URI such as usb://…), "" when unknown
  bool isDefault = false;
  bool enabled = true;  // false when the queue is disabled (stopped)
};

// The queues in the spooler's order, with the system default marked. Empty when the tools are
// missing, fail or do not finish within timeoutMs (for the whole listing).
std::vector<PrinterInfo> ListPrinters(int timeoutMs);

// How the spooler treats a job: text to be laid out on the page, or bytes passed to the device
// untouched (printer control codes such as a cash-drawer kick).
enum class PrintMode { kText, kRaw };

struct PrintResult {
  bool ok = false;
  std::string output;  // what the spooler said (trimmed), or why the job was not sent
};

// Sends the bytes as one job to the queue ("" for the system default). The bytes go through a
// temporary file "print_<ticks>.txt" in tempFolder that is removed afterwards whatever happens.
// A queue name that begins with "-" is refused without running anything. Never throws for a
// missing spooler: the result says the job was not sent.
PrintResult PrintBytes(const std::string& printer, const std::string& bytes, PrintMode mode,
                       const std::string& tempFolder, int timeoutMs);

}  // namespace tandaro::printers
