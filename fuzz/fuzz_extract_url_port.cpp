// Fuzzes ExtractUrlPort, which reads the port of the address the launcher waits for: the whole
// input is the URL. Checked: the answer is the default or a port from 1 to 65535, and it does
// not depend on the default unless it is the default.
#include <cstdint>
#include <string>

#include "app/launcher.h"
#include "fuzz/fuzz_support.h"

using tandaro::fuzz::Check;
using tandaro::launcher::ExtractUrlPort;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  const int port = ExtractUrlPort(url, 19000);
  Check(port == 19000 || (port >= 1 && port <= 65535), "port out of range", url);
  const int other = ExtractUrlPort(url, -7);
  Check(other == -7 ? port == 19000 : other == port, "answer depends on the default", url);
  return 0;
}
