// The hardware scan: the print queues and serial GSM modems attached to this computer. The
// answer is kept as the manager's hardware cache, which the information answer shows.
#include <regex>

#include "base/text_util.h"
#include "http/senders.h"
#include "platform/clock.h"
#include "platform/printers.h"
#include "platform/serial_port.h"
#include "suite/core/data_files.h"
#include "suite/core/uorvane.h"

namespace {

using tandaro::suite::TOrderedJson;

// The whole scan stays within this.
constexpr int kScanTimeoutMs = 8000;

TOrderedJson ScanPrinters() {
  TOrderedJson printers = TOrderedJson::array();
  for (const auto& found : tandaro::printers::ListPrinters(kScanTimeoutMs)) {
    TOrderedJson printer = TOrderedJson::object();
    printer["name"] = found.name;
    printer["port"] = found.device.empty() ? "USB/Spooler" : found.device;
    printer["isDefault"] = found.isDefault;
    printer["status"] = found.enabled ? "Ready" : "Offline";
    printers.push_back(std::move(printer));
  }
  return printers;
}

// Asks the modem on the line one AT question and gives back what it said within the wait.
std::string Ask(tandaro::serial::TSerialPort& port, const char* command,
                std::chrono::milliseconds wait) {
  std::string reply;
  if (port.Write(command, std::chrono::milliseconds(500)))
    port.ReadUntil(reply, wait, [](const std::string&) { return false; });
  return reply;
}

// The modem's model from its answer to AT+GMM: the answer without the echo, "OK" and line
// breaks; "" when it said nothing or ERROR.
std::string ModelFrom(std::string reply) {
  if (reply.empty() || reply.find("ERROR") != std::string::npos) return {};
  for (const char* noise : {"AT+GMM", "OK", "\r", "\n"}) {
    for (size_t at; (at = reply.find(noise)) != std::string::npos;)
      reply.erase(at, std::char_traits<char>::length(noise));
  }
  return tandaro::text::Trim(reply);
}

// Serial GSM modems ("model", "port", "imei", "status" each): every serial port that opens is
// listed; one that answers gives its model and IMEI.
TOrderedJson ScanSerialModems() {
  TOrderedJson modems = TOrderedJson::array();
  for (const std::string& path : tandaro::serial::SerialPortCandidates()) {
    tandaro::serial::TSerialPort port(path);
    if (!port.IsOpen()) continue;
    std::string model = ModelFrom(Ask(port, "AT+GMM\r\n", std::chrono::milliseconds(180)));
    const std::string imeiReply = Ask(port, "AT+CGSN\r\n", std::chrono::milliseconds(220));
    std::smatch imei;
    std::regex_search(imeiReply, imei, std::regex("[0-9]{15}"));
    TOrderedJson modem = TOrderedJson::object();
    modem["model"] = model.empty() ? "Serial / USB GSM Modem (" + path + ")" : model;
    modem["port"] = path;
    modem["imei"] = imei.empty() ? "" : imei.str();
    modem["status"] = "Ready";
    modems.push_back(std::move(modem));
  }
  return modems;
}

}  // namespace

void TOrvaneManager::HandleHardwareScan(const THttpRequest&, const TJson&,
                                        THttpResponse& response) {
  TOrderedJson scan = TOrderedJson::object();
  scan["ok"] = true;
  scan["scannedAt"] = tandaro::clock::NowText("%Y-%m-%d %H:%M:%S");
  scan["printers"] = ScanPrinters();
  scan["modems"] = ScanSerialModems();
  std::string text = scan.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace);
  {
    TLock held = Lock();
    State(held).hardwareCache = text;
  }
  tandaro::http::SendJson(std::move(text), 200, response);
}
