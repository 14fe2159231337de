// The launcher's decisions: which port a URL names, when headless mode is asked for, which
// address answers, and which icon file is used.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/launcher.h"
#include "tests/support/temp_dir.h"

using namespace tandaro::launcher;

// The second argument, 19000 here, is the fallback when the port is missing, not a number or
// outside 1 to 65535, so both 0 and 65536 yield 19000. Blanks around the digits are tolerated, and
// a scheme is not needed.
TEST(Launcher, ExtractUrlPortCases) {
  struct Case {
    const char* url;
    int expected;
  } cases[] = {
      {"http://127.0.0.1:18995/", 18995},
      {"http://127.0.0.1:18995", 18995},
      {"http://127.0.0.1/", 19000},
      {"http://127.0.0.1", 19000},
      {"127.0.0.1:8080/x", 8080},
      {"http://127.0.0.1:0/", 19000},
      {"http://127.0.0.1:65535/", 65535},
      {"http://127.0.0.1:65536/", 19000},
      {"http://127.0.0.1:-5/", 19000},
      {"http://127.0.0.1:abc/", 19000},
      {"http://127.0.0.1: 2020 /", 2020},
      {"http://127.0.0.1:99999999999999999999/", 19000},
      {"", 19000},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractUrlPort(c.url, 19000), c.expected) << c.url;
}

// Arguments match whole, after trimming and ignoring case, so "--headless=1" does not count. The
// environment value is stricter: only exactly "1" turns headless mode on, and " 1" does not. A
// null env stands for an unset variable.
TEST(Launcher, IsHeadlessRequestedCases) {
  struct Case {
    std::vector<std::string> args;
    const char* env;
    bool expected;
  } cases[] = {
      {{}, nullptr, false},
      {{"--headless"}, nullptr, true},
      {{"  --HEADLESS  "}, nullptr, true},
      {{"--Headless-Server"}, nullptr, true},
      {{"x", "--server-only"}, nullptr, true},
      {{"--headless=1"}, nullptr, false},
      {{"-headless"}, nullptr, false},
      {{}, "1", true},
      {{}, " 1", false},
      {{}, "1 ", false},
      {{}, "true", false},
      {{}, "yes", false},
      {{}, "", false},
      {{}, "0", false},
  };
  for (const auto& c : cases) {
    std::string label = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(IsHeadlessRequested(c.args, c.env), c.expected)
        << label << " env=" << (c.env ? c.env : "(unset)");
  }
}

TEST(Launcher, WaitForServerUrlFindsTheFirstAnsweringPort) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zero initialisation leaves sin_port at 0, which makes bind pick a free port; getsockname then
  // reads the chosen one back into the same struct.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Nothing here calls accept: the kernel completes connections into the backlog by itself, which
  // is enough for the port to count as answering.
  ASSERT_EQ(::listen(fd, 16), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);

  const std::string exact = "http://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_EQ(WaitForServerUrl(exact, 200), exact);
  // A base three ports lower resolves to the listening port.
  if (port > 3) {
    // With the listener on 40000, for example, the base names 39997 and the search has to step up
    // three ports, then return the URL with 40000 in it.
    const std::string lower = "http://127.0.0.1:" + std::to_string(port - 3) + "/";
    EXPECT_EQ(WaitForServerUrl(lower, 200), exact);
  }
  ::close(fd);
}

TEST(Launcher, WaitForServerUrlGivesUpWithTheBaseUrl) {
  // Port 1 and the 15 above it are privileged and not listening here.
  const std::string base = "http://127.0.0.1:1/";
  auto start = std::chrono::steady_clock::now();
  // On failure the result is the base URL unchanged, not an empty string. The clock check sets
  // only a lower bound: giving up before the 120 ms have passed would fail.
  EXPECT_EQ(WaitForServerUrl(base, 120), base);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
}

TEST(Launcher, FindAppIconPrefersTheUiIconThenAppDirThenUi) {
  tandaro::test::TempDir dir;
  // The files are added from lowest to highest priority, so each later check proves that the new
  // file outranks those already there. With no icon at all the result is empty.
  EXPECT_EQ(FindAppIcon(dir.path()), "");
  tandaro::test::WriteWholeFile(dir.File("ui/zeta.ico"), "i");
  EXPECT_EQ(FindAppIcon(dir.path()), dir.File("ui/zeta.ico"));
  // b.ico is written before a.ico, so the expected a.ico shows that the choice follows the name
  // and not the order of creation.
  tandaro::test::WriteWholeFile(dir.File("b.ico"), "i");
  tandaro::test::WriteWholeFile(dir.File("a.ico"), "i");
  EXPECT_EQ(FindAppIcon(dir.path()), dir.File("a.ico"));
  tandaro::test::WriteWholeFile(dir.File("ui/app-icon.ico"), "i");
  EXPECT_EQ(FindAppIcon(dir.path()), dir.File("ui/app-icon.ico"));
}

TEST(Launcher, MissingWindowLibraryFallsBack) {
  tandaro::test::TempDir dir;
  EXPECT_FALSE(RunWebViewWindow(dir.path(), "t", "http://127.0.0.1:1/", 1360, 850));
  // The first call had no library file to find; this one finds a file that cannot be loaded. Both
  // must return false rather than crash.
  tandaro::test::WriteWholeFile(dir.File(kWebViewLibrary), "not a library");
  EXPECT_FALSE(RunWebViewWindow(dir.path(), "t", "http://127.0.0.1:1/", 1360, 850));
}
