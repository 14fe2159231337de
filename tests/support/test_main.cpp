// Shared test entry point: sets up libcurl once and runs every registered test.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a server closing early must not kill the test process
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // No test probes this machine's own serial ports; a test that wants a modem names its own.
  ::setenv("ORVANE_SERIAL_PORTS", "", /*overwrite=*/0);
  // Nor the maker's real service (every maker-service round asks it for updates): a test that
  // wants it names its own stand-in; this address refuses at once.
  ::setenv("ORVANE_API_BASE", "http://127.0.0.1:9", /*overwrite=*/0);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  curl_global_cleanup();
  return rc;
}
