// The hardware test page, as the fake-spooler and real-spooler printing tests both expect it:
// printed without content on the system default at a fixed time, and its lines.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/api/api_client.h"

namespace tandaro::test {

// Prints the test page on the system default printer (no printer named, no content) at
// 2026-12-15 10:04:05 and checks the success answer.
inline void PrintTestPageOnTheSystemDefault(TestServer& ts) {
  tandaro::clock::SetNow(2026, 12, 15, 10, 4, 5);
  const ApiAnswer a = ApiPost(ts, "/api/orvane/hardware/print", OJson::object());
  tandaro::clock::ResetNow();
  EXPECT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.raw, "{\"ok\":true,\"message\":\"Sent print job cleanly to System Default "
                   "Printer.\"}");
}

// The lines of the page PrintTestPageOnTheSystemDefault printed, up to the closing rule (the
// page then ends with an empty line).
inline std::vector<std::string> TestPageLines(TestServer& ts) {
  const std::string rule(40, '=');
  const std::string machineId = ApiGet(ts, "/api/orvane/info").json["machineId"];
  return {
      rule,
      "  TANDARO — CHAMA, SACCO, LOANS & DIVIDENDS",
      "  Tandaro — Chama, SACCO, Loans & Dividends — Hardware Printer Test",
      rule,
      "Workstation : " + machineId,
      "Timestamp   : 2026-12-15 10:04:05",
      "Printer     : System Default",
      std::string(40, '-'),
      "Hardware printer communication verified!",
      "Printed by Tandaro for chamas, SACCOs and welfare groups",
      "https://tandaro.app",
      rule,
  };
}

}  // namespace tandaro::test
