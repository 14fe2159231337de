// The hardware scan: the print queues and serial GSM modems attached to this computer. The
// answer is kept as the manager's hardware cache, which the information answer shows.
#include "http/senders.h"
#include "platform/clock.h"
#include "platform/printers.h"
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

// Serial GSM modems ("model", "port", "imei", "status" each). The serial-port probe belongs to
// the modem support; until it is wired in here no modem is listed.
TOrderedJson ScanSerialModems() { return TOrderedJson::array(); }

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
