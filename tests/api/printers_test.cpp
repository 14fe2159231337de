// Printers and the cash drawer over real HTTP, with recording stand-ins for the spooler's tools
// first on PATH: the scan's answer and cache, the test page, names passed intact as one
// argument, the drawer kick's exact bytes, the spooler's words on failure, and no print file
// left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/api/api_client.h"
#include "tests/api/test_page.h"
#include "tests/support/fake_modem.h"
#include "tests/support/scoped_env.h"

using namespace tandaro::test;

namespace {

// Stand-ins for lpstat and lp in a folder put first on PATH. lpstat answers each option from a
// file the test writes; lp writes each argument on its own line to lp.args (a blank line ends a
// job) and copies the job file it was given to job.bin, then answers from lp.out with the exit
// code in lp.rc.
class FakeSpooler {
 public:
  explicit FakeSpooler(const TempDir& dir)
      : bin_(dir.File("fakebin/")),
        path_("PATH", bin_ + ":" + std::string(::getenv("PATH"))) {
    Tool("lpstat",
         "case \"$1\" in -p) f=p;; -d) f=d;; -v) f=v;; *) exit 2;; esac\n"
         "[ -f \"$D/lpstat$f.out\" ] && cat \"$D/lpstat$f.out\"\n"
         "exit $(cat \"$D/lpstat$f.rc\" 2>/dev/null || echo 0)\n");
    Tool("lp",
         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$D/lp.args\"; last=\"$a\"; done\n"
         "echo >> \"$D/lp.args\"\n"
         "cp \"$last\" \"$D/job.bin\"\n"
         "[ -f \"$D/lp.out\" ] && cat \"$D/lp.out\"\n"
         "exit $(cat \"$D/lp.rc\" 2>/dev/null || echo 0)\n");
  }

  void Set(const std::string& name, const std::string& content) {
    WriteWholeFile(bin_ + name, content);
  }
  // The arguments of every lp run, one per line, runs ended by a blank line.
  std::string LpArguments() const { return Read("lp.args"); }
  std::string LastJob() const { return Read("job.bin"); }

 private:
  void Tool(const std::string& name, const std::string& body) {
    WriteWholeFile(bin_ + name, "#!/bin/sh\nD='" + bin_ + "'\n" + body);
    ::chmod((bin_ + name).c_str(), 0755);
  }
  std::string Read(const std::string& name) const {
    return tandaro::paths::FileExists(bin_ + name) ? ReadWholeFile(bin_ + name) : "";
  }

  std::string bin_;
  ScopedEnv path_;
};

void SaveDefaultPrinter(const TestServer& ts, const std::string& printer) {
  WriteWholeFile(ts.appDir().File("data/orvane_integrations.json"),
                 OJson{{"defaultPrinter", printer}}.dump());
}

}  // namespace

TEST(HardwareScan, ListsTheQueuesInOrderWithTheirDevicesTheDefaultAndOffline) {
  TestServer ts;
  FakeSpooler spooler(ts.appDir());
  spooler.Set("lpstatp.out",
              "printer Front_Desk is idle.  enabled since Tue 15 Dec 2026 10:00:00\n"
              "printer Kitchen disabled since Tue 15 Dec 2026 09:00:00 -\n"
              "\tPaused by the treasurer\n"
              "printer Thermal80 now printing Thermal80-7.  enabled since Tue 15 Dec 2026\n");
  spooler.Set("lpstatd.out", "system default destination: Thermal80\n");
  spooler.Set("lpstatv.out",
              "device for Front_Desk: ipp://10.0.0.5/ipp/print\n"
              "device for Kitchen: usb://EPSON/TM-T20?serial=X1\n");

  for (const char* method : {"GET", "POST"}) {
    ApiAnswer a = ToApiAnswer(HttpRequest(method, ts.Url("/api/orvane/hardware/scan"), ""));
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(Keys(a.json), (std::vector<std::string>{"ok", "scannedAt", "printers", "modems"}));
    EXPECT_TRUE(std::regex_match(a.json["scannedAt"].get<std::string>(),
                                 std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")));
    EXPECT_EQ(a.json["printers"].dump(),
              "[{\"name\":\"Front_Desk\",\"port\":\"ipp://10.0.0.5/ipp/print\","
              "\"isDefault\":false,\"status\":\"Ready\"},"
              "{\"name\":\"Kitchen\",\"port\":\"usb://EPSON/TM-T20?serial=X1\","
              "\"isDefault\":false,\"status\":\"Offline\"},"
              "{\"name\":\"Thermal80\",\"port\":\"USB/Spooler\",\"isDefault\":true,"
              "\"status\":\"Ready\"}]");
    EXPECT_EQ(a.json["modems"], OJson::array());
    // The scan is what the information answer shows from now on.
    EXPECT_EQ(ApiGet(ts, "/api/orvane/info").json["hardware"], a.json);
  }
}

TEST(HardwareScan, NeverFailsWhenTheSpoolerHasNothingOrIsMissing) {
  TestServer ts;
  {
    FakeSpooler spooler(ts.appDir());
    spooler.Set("lpstatp.out", "lpstat: No destinations added.\n");
    spooler.Set("lpstatp.rc", "1");
    spooler.Set("lpstatd.out", "no system default destination\n");
    ApiAnswer a = ApiGet(ts, "/api/orvane/hardware/scan");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.json["printers"], OJson::array());
  }
  ScopedEnv nothing("PATH", ts.appDir().File("empty-bin"));
  ApiAnswer a = ApiGet(ts, "/api/orvane/hardware/scan");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.json["ok"], true);
  EXPECT_EQ(a.json["printers"], OJson::array());
}

// Every serial port that opens is listed; one that answers gives its model and IMEI, and one
// that says nothing keeps the generic name. A path that is not a serial port is passed over.
TEST(HardwareScan, ListsSerialModemsWithWhatTheyAnswer) {
  TestServer ts;
  FakeModem answering("", "");
  int master = -1, slave = -1;
  char silent[256];
  ASSERT_EQ(::openpty(&master, &slave, silent, nullptr, nullptr), 0);
  ScopedEnv ports("ORVANE_SERIAL_PORTS", answering.Port() + "," + silent + ",/etc/passwd");
  const ApiAnswer a = ApiPost(ts, "/api/orvane/hardware/scan", OJson::object());
  ::close(master);
  ::close(slave);
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.json["modems"],
            OJson::array({{{"model", "SIM800 R14.18"},
                           {"port", answering.Port()},
                           {"imei", "861234567890123"},
                           {"status", "Ready"}},
                          {{"model", "Serial / USB GSM Modem (" + std::string(silent) + ")"},
                           {"port", silent},
                           {"imei", ""},
                           {"status", "Ready"}}}));
}

TEST(Printing, WithoutContentPrintsTheTestPageOnTheSystemDefault) {
  TestServer ts;
  FakeSpooler spooler(ts.appDir());
  PrintTestPageOnTheSystemDefault(ts);
  // lp got the job file alone: no "-d", so the system default printer.
  const std::string args = spooler.LpArguments();
  EXPECT_TRUE(std::regex_match(args, std::regex(".*/updates/print_\\d+\\.txt\n\n"))) << args;

  // Every line ends in CR LF, an empty line closes the page and the print path adds one more
  // line break.
  std::string page;
  for (const std::string& line : TestPageLines(ts)) page += line + "\r\n";
  EXPECT_EQ(spooler.LastJob(), page + "\r\n\r\n");
  EXPECT_EQ(PrintFilesLeft(ts), std::vector<std::string>{});
}

TEST(Printing, NamesReachTheSpoolerIntactAsOneArgument) {
  TestServer ts;
  FakeSpooler spooler(ts.appDir());
  SaveDefaultPrinter(ts, "Thermal80");
  const struct {
    OJson body;
    std::string printer;  // as lp must receive it after "-d"
    std::string message;
  } cases[] = {
      {{{"printerName", "  Mama's Shop Printer "}, {"content", " Receipt CHM-2026-0001 "}},
       "Mama's Shop Printer",
       "Sent print job cleanly to Mama's Shop Printer."},
      {{{"printerName", "a;b $(reboot) `id` \"q\""}, {"content", "x"}},
       "a;b $(reboot) `id` \"q\"",
       "Sent print job cleanly to a;b $(reboot) `id` \\\"q\\\"."},
      {{{"content", "x"}}, "Thermal80", "Sent print job cleanly to Thermal80."},
  };
  for (const auto& c : cases) {
    WriteWholeFile(ts.appDir().File("fakebin/lp.args"), "");
    ApiAnswer a = ApiPost(ts, "/api/orvane/hardware/print", c.body);
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(a.raw, "{\"ok\":true,\"message\":\"" + c.message + "\"}");
    const std::string args = spooler.LpArguments();
    EXPECT_EQ(args.rfind("-d\n" + c.printer + "\n" + ts.appDir().path() + "updates/print_", 0),
              0u)
        << args;
  }
  // The content is sent trimmed, with a line break after it.
  WriteWholeFile(ts.appDir().File("fakebin/lp.args"), "");
  ApiPost(ts, "/api/orvane/hardware/print", {{"content", "  Line 1\nLine 2  "}});
  EXPECT_EQ(spooler.LastJob(), "Line 1\nLine 2\r\n");
  EXPECT_EQ(PrintFilesLeft(ts), std::vector<std::string>{});
}

TEST(CashDrawer, SendsExactlyTheSixKickBytesRaw) {
  TestServer ts;
  FakeSpooler spooler(ts.appDir());
  ApiAnswer a = ApiPost(ts, "/api/orvane/hardware/cash-drawer", {{"printerName", "Thermal80"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.raw, "{\"ok\":true,\"message\":\"Sent print job cleanly to Thermal80.\"}");
  EXPECT_EQ(spooler.LastJob(), std::string("\x1B\x70\x00\x19\xFA\x00", 6));
  const std::string args = spooler.LpArguments();
  EXPECT_EQ(args.rfind("-d\nThermal80\n-o\nraw\n" + ts.appDir().path() + "updates/print_", 0),
            0u)
      << args;
  EXPECT_EQ(PrintFilesLeft(ts), std::vector<std::string>{});
}

TEST(Printing, FailuresAnswer422WithTheSpoolersWordsAndLeaveNoFile) {
  TestServer ts;
  const std::string tail = "). Check that a printer is connected and online.\"}";
  {
    FakeSpooler spooler(ts.appDir());
    spooler.Set("lp.out", "lp: The printer or class does not exist.\n");
    spooler.Set("lp.rc", "1");
    ApiAnswer a = ApiPost(ts, "/api/orvane/hardware/print", {{"printerName", "Gone"}});
    EXPECT_EQ(a.status, 422);
    EXPECT_EQ(a.raw, "{\"ok\":false,\"error\":\"Printer spooler could not dispatch job (lp: The "
                     "printer or class does not exist." + tail);
    a = ApiPost(ts, "/api/orvane/hardware/cash-drawer", {{"printerName", "Gone"}});
    EXPECT_EQ(a.status, 422);

    // A name that lp would read as an option is refused before anything runs.
    WriteWholeFile(ts.appDir().File("fakebin/lp.args"), "");
    a = ApiPost(ts, "/api/orvane/hardware/print", {{"printerName", "-oraw"}, {"content", "x"}});
    EXPECT_EQ(a.status, 422);
    EXPECT_EQ(a.raw, "{\"ok\":false,\"error\":\"Printer spooler could not dispatch job (the "
                     "printer name \\\"-oraw\\\" is not valid" + tail);
    EXPECT_EQ(spooler.LpArguments(), "");
  }
  // No spooler at all.
  ScopedEnv nothing("PATH", ts.appDir().File("empty-bin"));
  ApiAnswer a = ApiPost(ts, "/api/orvane/hardware/print", {{"content", "x"}});
  EXPECT_EQ(a.status, 422);
  EXPECT_EQ(a.raw, "{\"ok\":false,\"error\":\"Printer spooler could not dispatch job (No active "
                   "printer queue" + tail);
  EXPECT_EQ(PrintFilesLeft(ts), std::vector<std::string>{});
}
