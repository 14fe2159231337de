// Printing a text (or the test page) on a chosen or the default printer, and opening the cash
// drawer wired to a receipt printer. Jobs go through the system spooler; the manager lock is held
// only while the default printer is read.
#include "base/text_util.h"
#include "http/json_writer.h"
#include "http/request_members.h"
#include "http/senders.h"
#include "platform/clock.h"
#include "platform/printers.h"
#include "suite/core/uorvane.h"
#include "suite/services/integration_values.h"

namespace {

constexpr int kPrintTimeoutMs = 8000;

// ESC p 0 25 250 and a zero byte: a pulse on drawer pin 0, 50 ms on and 500 ms off.
constexpr char kDrawerKick[] = {'\x1B', 'p', '\x00', '\x19', '\xFA', '\x00'};

const std::string kRule(40, '=');

// The page printed when a print request brings no content.
std::string TestPage(const TOrvaneManager& manager, const std::string& title,
                     const std::string& printer) {
  const std::string lines[] = {
      kRule,
      "  " + tandaro::text::UpperAscii(manager.AppName()),
      "  " + title,
      kRule,
      "Workstation : " + manager.MachineId(),
      "Timestamp   : " + tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"),
      "Printer     : " + (printer.empty() ? std::string("System Default") : printer),
      std::string(40, '-'),
      "Hardware printer communication verified!",
      "Printed by Tandaro for chamas, SACCOs and welfare groups",
      "https://tandaro.app",
      kRule,
      "",
  };
  std::string page;
  for (const std::string& line : lines) page += line + "\r\n";
  return page;
}

// The printer named in the request, or else the saved default printer; "" for the system
// default.
std::string ChosenPrinter(const TOrvaneManager& manager, const TJson& body) {
  const std::string named = tandaro::text::Trim(tandaro::http::TextMember(body, "printerName"));
  return named.empty() ? tandaro::suite::ReadIntegrationValues(manager).defaultPrinter : named;
}

// Sends the job and answers as the print request does.
void PrintAndAnswer(const TOrvaneManager& manager, const std::string& printer,
                    const std::string& bytes, tandaro::printers::PrintMode mode,
                    THttpResponse& response) {
  const auto result = tandaro::printers::PrintBytes(printer, bytes, mode,
                                                    manager.AppDir() + "updates/", kPrintTimeoutMs);
  tandaro::http::TJsonWriter answer;
  answer.BeginObject().Member("ok", result.ok);
  if (result.ok) {
    answer.Member("message", "Sent print job cleanly to " +
                                 (printer.empty() ? "System Default Printer" : printer) + ".");
  } else {
    answer.Member("error", "Printer spooler could not dispatch job (" +
                               (result.output.empty() ? "No active printer queue" : result.output) +
                               "). Check that a printer is connected and online.");
  }
  tandaro::http::SendJson(answer.EndObject().Take(), result.ok ? 200 : 422, response);
}

}  // namespace

void TOrvaneManager::HandleHardwarePrint(const THttpRequest&, const TJson& body,
                                         THttpResponse& response) {
  const std::string printer = ChosenPrinter(*this, body);
  std::string content = tandaro::text::Trim(tandaro::http::TextMember(body, "content"));
  if (content.empty()) {
    std::string title = tandaro::text::Trim(tandaro::http::TextMember(body, "title"));
    if (title.empty()) title = AppName() + " — Hardware Printer Test";
    content = TestPage(*this, title, printer);
  }
  PrintAndAnswer(*this, printer, content + "\r\n", tandaro::printers::PrintMode::kText, response);
}

void TOrvaneManager::HandleCashDrawer(const THttpRequest&, const TJson& body,
                                      THttpResponse& response) {
  // The kick goes to the device as it is: no line break after it, which a receipt printer would
  // take as a paper feed.
  PrintAndAnswer(*this, ChosenPrinter(*this, body), std::string(kDrawerKick, sizeof kDrawerKick),
                 tandaro::printers::PrintMode::kRaw, response);
}
