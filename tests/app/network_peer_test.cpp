// Staff access as another computer on the network sees it. The built program runs inside a
// network namespace this test makes (unshare -n), where the loopback interface also carries
// 10.77.0.1; curl connects from that address, so the server sees a peer that is not this
// computer. Traffic never leaves the namespace. Skipped where no namespace can be made.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "build_paths.h"

namespace {

// What the script asks, in order. "peer" requests come from 10.77.0.1, "here" from 127.0.0.1.
// $TOK is the session token of the peer's sign-in once it has happened.
constexpr const char* kScript = R"SH(
set -u
ip link set lo up && ip addr add 10.77.0.1/24 dev lo || exit 90
cd "$1"
TANDARO_PORT=18995 ./tandaro --headless >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null' EXIT
for i in $(seq 1 200); do curl -s -o /dev/null http://127.0.0.1:18995/ && break; sleep 0.05; done
ask() {
  label=$1; shift
  code=$(curl -s -o answer.txt -w '%{http_code}' "$@")
  printf '%s %s %s\n' "$label" "$code" "$(tr -d '\n' < answer.txt | head -c 100000)"
}
peer() { label=$1; shift; ask "$label" --interface 10.77.0.1 "$@"; }
P=http://10.77.0.1:18995
H=http://127.0.0.1:18995
peer off-state $P/api/state
peer off-page $P/
peer off-ping $P/api/orvane/sync/ping
peer off-login -X POST -d '{"username":"admin"}' $P/api/orvane/rbac/login
ask here-off-state $H/api/state
ask turn-on -X POST -d '{"enabled":true,"users":[{"id":"usr-admin","name":"Owner","username":"admin","roleId":"admin","pin":"1234"},{"id":"usr-cash","name":"Kamau","username":"kamau","roleId":"cashier","pin":"5555"}]}' $H/api/orvane/rbac/save
peer on-state $P/api/state
peer on-member -X POST -d '{}' $P/api/member
peer on-config $P/api/orvane/rbac/config
peer on-login -X POST -d '{"username":"kamau","pin":"5555"}' $P/api/orvane/rbac/login
TOK=$(sed -n 's/.*"token":"\(ORVSESS-[0-9A-F]*\)".*/\1/p' answer.txt)
peer on-state-token "$P/api/state?_orv_tok=$TOK"
peer on-settings-token -X POST -d '{}' "$P/api/settings?_orv_tok=$TOK"
ask here-on-state $H/api/state
for i in 1 2 3 4 5; do peer wrong-$i -X POST -d '{"username":"kamau","pin":"0000"}' $P/api/orvane/rbac/login; done
peer locked -X POST -d '{"username":"kamau","pin":"5555"}' $P/api/orvane/rbac/login
ask here-login -X POST -d '{"username":"kamau","pin":"5555"}' $H/api/orvane/rbac/login
)SH";

struct Answer {
  int status = 0;
  std::string body;
};

TEST(NetworkPeer, StaffAccessDecidesWhatAnotherComputerReaches) {
  if (std::system("unshare -n true >/dev/null 2>&1") != 0 ||
      std::system("command -v curl >/dev/null && command -v ip >/dev/null") != 0)
    GTEST_SKIP() << "no network namespace (unshare -n), curl or ip here";
  tandaro::test::TempDir dir;
  const std::string appDir = dir.File("app");
  std::filesystem::copy(TANDARO_DIST_DIR, appDir, std::filesystem::copy_options::recursive);
  std::ofstream(dir.File("peer.sh")) << kScript;

  const std::string command = "unshare -n /bin/sh " + dir.File("peer.sh") + " " + appDir;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::map<std::string, Answer> answers;
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0);
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string label;
    Answer answer;
    in >> label >> answer.status;
    std::getline(in >> std::ws, answer.body);
    answers[label] = answer;
  }

  const std::string offMessage =
      "{\"ok\":false,\"error\":\"This ledger only accepts requests from this computer until "
      "Staff Access is set up.\"}";
  const std::string signIn =
      "{\"ok\":false,\"rbacRequired\":true,\"error\":\"Please sign in with your staff account "
      "to perform this action.\"}";
  // Staff Access off: the page, but none of the records, and not sign-in either.
  EXPECT_EQ(answers["off-state"].status, 403);
  EXPECT_EQ(answers["off-state"].body, offMessage);
  EXPECT_EQ(answers["off-login"].body, offMessage);
  EXPECT_EQ(answers["off-page"].status, 200);
  EXPECT_NE(answers["off-ping"].status, 403);
  EXPECT_EQ(answers["here-off-state"].status, 200);

  // On: nothing without a session, sign-in works, then the role decides.
  ASSERT_EQ(answers["turn-on"].status, 200) << answers["turn-on"].body;
  EXPECT_EQ(answers["on-state"].status, 401);
  EXPECT_EQ(answers["on-state"].body, signIn);
  EXPECT_EQ(answers["on-member"].body, signIn);
  EXPECT_EQ(answers["on-config"].status, 200);
  EXPECT_NE(answers["on-config"].body.find("\"auditLog\":[]"), std::string::npos);
  EXPECT_EQ(answers["on-login"].status, 200) << answers["on-login"].body;
  EXPECT_EQ(answers["on-state-token"].status, 200);
  EXPECT_NE(answers["on-state-token"].body.find("\"kpis\""), std::string::npos);
  EXPECT_EQ(answers["on-settings-token"].status, 403);
  EXPECT_EQ(answers["here-on-state"].status, 200);

  // Five wrong PINs lock that user out from that address only.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(answers["wrong-" + std::to_string(i)].status, 401);
  EXPECT_EQ(answers["locked"].status, 429);
  EXPECT_EQ(answers["here-login"].status, 200);
}

}  // namespace
