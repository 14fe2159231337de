// Printers and the cash drawer over real HTTP on the computer's real print spooler (CUPS), with
// queues of the tests' own: a PDF printer (cups-pdf, read back with pdftotext) and a raw queue
// whose device is an AppSocket receipt printer the test listens as. The scan reads what the real
// tools print, jobs really come out, and refusals carry the spooler's own words. Skipped where
// no spooler can be started.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/api/api_client.h"
#include "tests/api/test_page.h"
#include "tests/support/appsocket_listener.h"
#include "tests/support/real_spooler.h"

using namespace tandaro::test;

namespace {

constexpr auto kJobWait = std::chrono::seconds(20);

// The lines of a text without their line-end characters and trailing spaces, and without the
// blank lines after the last text (which leave nothing on paper).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(" \r") + 1);
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

class RealSpoolerPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    pdfQueue_ = spooler_.AddPdfQueue();
    socketQueue_ = spooler_.AddSocketQueue(listener_.Port());
    if (!spooler_.Unavailable().empty()) GTEST_SKIP() << spooler_.Unavailable();
  }

  // Posts a contribution for a new member and gives back its 80 mm receipt text.
  std::string ThermalReceipt() {
    const int64_t member = AddMember(ts_, "CHM001", "Wanjiru Kamau", 0);
    const ApiAnswer a = ApiPost(ts_, "/api/receipt",
                                {{"memberId", member}, {"refCode", "QK7ABC123"},
                                 {"sharesKES", 1500}, {"welfareKES", 200}, {"finesKES", 50}});
    EXPECT_EQ(a.status, 200) << a.raw;
    return a.json.value("thermal80mm", "");
  }

  ApiAnswer Print(const std::string& printer, const std::string& content) {
    return ApiPost(ts_, "/api/orvane/hardware/print",
                   {{"printerName", printer}, {"content", content}});
  }

  RealSpooler spooler_;
  AppSocketListener listener_;
  TestServer ts_;
  std::string pdfQueue_;
  std::string socketQueue_;
};

}  // namespace

TEST_F(RealSpoolerPrinting, ScanListsTheQueuesWithTheirDevicesTheDefaultAndOffline) {
  const std::string socketDevice = "socket://127.0.0.1:" + std::to_string(listener_.Port());
  const struct {
    std::string defaultQueue, disabledQueue;
  } rounds[] = {{pdfQueue_, socketQueue_}, {socketQueue_, pdfQueue_}};
  for (const auto& round : rounds) {
    spooler_.SetDefault(round.defaultQueue);
    spooler_.Run({"cupsenable", round.defaultQueue});
    spooler_.Run({"cupsdisable", "-r", "Paused by the test", round.disabledQueue});

    const ApiAnswer a = ApiGet(ts_, "/api/orvane/hardware/scan");
    ASSERT_EQ(a.status, 200) << a.raw;
    OJson ours = OJson::array();
    int defaults = 0;
    for (const OJson& printer : a.json["printers"]) {
      defaults += printer["isDefault"] == true;
      if (printer["name"] == pdfQueue_ || printer["name"] == socketQueue_) ours.push_back(printer);
    }
    auto expected = [&](const std::string& queue, const std::string& device) {
      return OJson{{"name", queue},
                   {"port", device},
                   {"isDefault", queue == round.defaultQueue},
                   {"status", queue == round.disabledQueue ? "Offline" : "Ready"}};
    };
    EXPECT_EQ(ours, OJson::array({expected(pdfQueue_, "cups-pdf:/"),
                                  expected(socketQueue_, socketDevice)}))
        << a.raw;
    EXPECT_EQ(defaults, 1) << a.raw;
    EXPECT_EQ(ApiGet(ts_, "/api/orvane/info").json["hardware"], a.json);
  }
}

TEST_F(RealSpoolerPrinting, TestPageAndReceiptComeOutOfThePdfPrinter) {
  // No content and no printer named: the test page on the system default, here the PDF printer.
  spooler_.SetDefault(pdfQueue_);
  PrintTestPageOnTheSystemDefault(ts_);
  EXPECT_EQ(Lines(spooler_.TakePdfText(pdfQueue_)), TestPageLines(ts_));

  // The 80 mm receipt keeps its 42-column lines on a page printer.
  const std::string thermal = ThermalReceipt();
  ASSERT_EQ(thermal.substr(0, 44), std::string(42, '=') + "\r\n");
  const ApiAnswer a = Print(pdfQueue_, thermal);
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.json["message"], "Sent print job cleanly to " + pdfQueue_ + ".");
  EXPECT_EQ(Lines(spooler_.TakePdfText(pdfQueue_)), Lines(thermal));
  EXPECT_EQ(PrintFilesLeft(ts_), std::vector<std::string>{});
}

TEST_F(RealSpoolerPrinting, DrawerKickAndThermalTextReachTheReceiptPrinterByteForByte) {
  ApiAnswer a = ApiPost(ts_, "/api/orvane/hardware/cash-drawer", {{"printerName", socketQueue_}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.json["message"], "Sent print job cleanly to " + socketQueue_ + ".");
  // The six kick bytes and nothing after them: no line break, which would feed paper.
  EXPECT_EQ(listener_.NextJob(kJobWait), std::string("\x1B\x70\x00\x19\xFA\x00", 6));

  // The receipt text is sent trimmed with one CR LF after it; it ends in CR LF already, so the
  // printer gets it exactly as the receipt endpoint gave it.
  const std::string thermal = ThermalReceipt();
  a = Print(socketQueue_, thermal);
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(listener_.NextJob(kJobWait), thermal);
  EXPECT_EQ(PrintFilesLeft(ts_), std::vector<std::string>{});
}

TEST_F(RealSpoolerPrinting, RefusedJobsAnswer422WithTheSpoolersWords) {
  spooler_.Run({"cupsreject", "-r", "Closed for the audit", socketQueue_});
  const std::string gone = socketQueue_ + "-gone";
  const struct {
    std::string printer, words;
  } cases[] = {
      {socketQueue_, "lp: Destination \"" + socketQueue_ + "\" is not accepting jobs."},
      {gone, "lp: Error - The printer or class does not exist."},
  };
  for (const auto& c : cases) {
    const std::string error = "Printer spooler could not dispatch job (" + c.words +
                              "). Check that a printer is connected and online.";
    ExpectRefusal(Print(c.printer, "Receipt CHM-2026-0001"), 422, error);
    ExpectRefusal(ApiPost(ts_, "/api/orvane/hardware/cash-drawer", {{"printerName", c.printer}}),
                  422, error);
  }
  EXPECT_EQ(PrintFilesLeft(ts_), std::vector<std::string>{});
  EXPECT_EQ(listener_.NextJob(std::chrono::milliseconds(300)), std::nullopt);
}
