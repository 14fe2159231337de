// Staff access as other computers on the network see it. The built program runs inside a
// network namespace this test makes (unshare -n), where the loopback interface also carries
// 10.77.0.1 and 10.77.0.2; curl connects from those addresses, so the server sees peers that are
// not this computer. Traffic never leaves the namespace. Skipped where no namespace can be made.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

namespace {

// What the script asks, in order. "peer" requests come from 10.77.0.1, "here" from 127.0.0.1.
// $TOK is the session token of the peer's sign-in once it has happened.
constexpr const char* kScript = R"SH(
set -u
ip link set lo up && ip addr add 10.77.0.1/24 dev lo && ip addr add 10.77.0.2/24 dev lo || exit 90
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
peer2() { label=$1; shift; ask "$label" --interface 10.77.0.2 "$@"; }
token() { sed -n 's/.*"token":"\(ORVSESS-[0-9A-F]*\)".*/\1/p' answer.txt; }
P=http://10.77.0.1:18995
H=http://127.0.0.1:18995
peer off-state $P/api/state
peer off-page $P/
peer off-ping $P/api/orvane/sync/ping
peer off-login -X POST -H 'Content-Type: application/json' -d '{"username":"admin"}' $P/api/orvane/rbac/login
ask here-off-state $H/api/state
ask here-member -X POST -H 'Content-Type: application/json' -d '{"memberNo":"CHM001","fullName":"Wanjiru","phoneNo":"0712345678","nationalId":"22334455"}' $H/api/member
ask here-income -X POST -H 'Content-Type: application/json' -d '{"accountId":1,"category":"Bank interest","amountKES":4321}' $H/api/income
peer foreign-host -H 'Host: attacker.example:18995' $P/api/orvane/sync/ping
ask turn-on -X POST -H 'Content-Type: application/json' -d '{"enabled":true,"users":[{"id":"usr-admin","name":"Owner","username":"admin","roleId":"admin","pin":"1234"},{"id":"usr-cash","name":"Kamau","username":"kamau","roleId":"cashier","pin":"5555"},{"id":"usr-view","name":"Otieno","username":"otieno","roleId":"viewer","pin":"5555"}]}' $H/api/orvane/rbac/save
peer on-state $P/api/state
peer on-member -X POST -H 'Content-Type: application/json' -d '{}' $P/api/member
peer on-config $P/api/orvane/rbac/config
peer on-login -X POST -H 'Content-Type: application/json' -d '{"username":"kamau","pin":"5555"}' $P/api/orvane/rbac/login
TOK=$(token)
peer on-state-token "$P/api/state?_orv_tok=$TOK"
peer on-settings-token -X POST -H 'Content-Type: application/json' -d '{}' "$P/api/settings?_orv_tok=$TOK"
ask here-on-state $H/api/state
peer cashier-reverse -X POST -H 'Content-Type: application/json' -d '{"receiptNo":"x","reason":"r"}' "$P/api/receipt-reverse?_orv_tok=$TOK"
peer cashier-cancel -X POST -H 'Content-Type: application/json' -d '{"loanNo":"x","reason":"r"}' "$P/api/loan-cancel?_orv_tok=$TOK"
peer cashier-edit -X POST -H 'Content-Type: application/json' -d '{"memberNo":"CHM001","fullName":"Wanjiru","phoneNo":"0799999999"}' "$P/api/member?_orv_tok=$TOK"
peer cashier-new -X POST -H 'Content-Type: application/json' -d '{"memberNo":"CHM002","fullName":"Njeri"}' "$P/api/member?_orv_tok=$TOK"
peer cashier-report "$P/api/report-preview?_orv_tok=$TOK"
peer cashier-info "$P/api/orvane/info?_orv_tok=$TOK"
peer2 viewer-login -X POST -H 'Content-Type: application/json' -d '{"username":"otieno","pin":"5555"}' $P/api/orvane/rbac/login
VTOK=$(token)
peer2 viewer-state "$P/api/state?_orv_tok=$VTOK"
peer2 viewer-list "$P/api/list/members?_orv_tok=$VTOK"
peer owner-login -X POST -H 'Content-Type: application/json' -d '{"username":"admin","pin":"1234"}' $P/api/orvane/rbac/login
OTOK=$(token)
peer owner-reverse -X POST -H 'Content-Type: application/json' -d '{"receiptNo":"x","reason":"r"}' "$P/api/receipt-reverse?_orv_tok=$OTOK"
peer owner-state "$P/api/state?_orv_tok=$OTOK"
for route in $LEDGER_ROUTES; do
  for who in cashier:$TOK viewer:$VTOK owner:$OTOK; do
    peer "${who%%:*}:$route" -X POST -H 'Content-Type: application/json' -H "X-Tandaro-Session: ${who#*:}" -d '{}' "$P/api/$route"
  done
done
for route in $LEDGER_READS; do
  for who in cashier:$TOK viewer:$VTOK owner:$OTOK; do
    peer "${who%%:*}:$route" -H "X-Tandaro-Session: ${who#*:}" "$P/api/$route"
  done
done
for i in 1 2 3 4 5; do peer wrong-$i -X POST -H 'Content-Type: application/json' -d '{"username":"kamau","pin":"0000"}' $P/api/orvane/rbac/login; done
peer locked -X POST -H 'Content-Type: application/json' -d '{"username":"kamau","pin":"5555"}' $P/api/orvane/rbac/login
ask here-login -X POST -H 'Content-Type: application/json' -d '{"username":"kamau","pin":"5555"}' $H/api/orvane/rbac/login
peer2 locked-elsewhere -X POST -H 'Content-Type: application/json' -d '{"username":"kamau","pin":"5555"}' $P/api/orvane/rbac/login
for i in 1 2 3; do peer owner-wrong-$i -X POST -H 'Content-Type: application/json' -d '{"username":"admin","pin":"0000"}' $P/api/orvane/rbac/login; done
for i in 4 5; do peer2 owner-wrong-$i -X POST -H 'Content-Type: application/json' -d '{"username":"admin","pin":"0000"}' $P/api/orvane/rbac/login; done
peer owner-locked -X POST -H 'Content-Type: application/json' -d '{"username":"admin","pin":"1234"}' $P/api/orvane/rbac/login
ask here-owner -X POST -H 'Content-Type: application/json' -d '{"username":"admin","pin":"1234"}' $H/api/orvane/rbac/login
HTOK=$(token)
ask here-audit "$H/api/orvane/rbac/config?_orv_tok=$HTOK"
)SH";

// The ledger's writing routes, each asked from the second address by the cashier, the viewer and
// the owner with the session in its header and an empty body (which every handler refuses, so
// nothing is recorded), and the roles the gate lets through: recording needs the create right
// (cashier and owner), corrections the edit right, money out, reconciling, settings and exports
// rights the cashier and the viewer do not have.
struct LedgerRoute {
  const char* path;
  const char* passes;  // the roles let through, as "cashier owner"
};
constexpr LedgerRoute kLedgerRoutes[] = {
    {"receipt", "cashier owner"},        {"loan", "cashier owner"},
    {"meeting-fine", "cashier owner"},   {"meeting-pay", "cashier owner"},
    {"merry-round", "cashier owner"},    {"assign-unmatched", "cashier owner"},
    {"import-mpesa", "cashier owner"},   {"receipt-reverse", "owner"},
    {"loan-cancel", "owner"},            {"meeting-reverse", "owner"},
    {"merry-cancel", "owner"},           {"settings", "owner"},
    {"preset", "owner"},                 {"export-reports", "owner"},
    {"statement-preview", "cashier owner"}, {"unmatched-dismiss", "owner"},
    {"statement-import", "cashier owner"},
    {"member-adjust", "owner"},          {"member-leave", "owner"},
    {"income", "cashier owner"},         {"expense", "owner"},
    {"transfer", "owner"},               {"money-reverse", "owner"},
    {"reconcile", "owner"},              {"account", "owner"},
    {"account-map", "owner"},            {"money-category", "owner"},
    // Contribution schedules.
    {"schedule", "owner"},               {"schedule-excusal", "cashier owner"},
};

// The ledger's reads of the group's money and of what members owe, asked the same way. The group's totals (the cash book,
// the income and expenditure statement and their printed form) need the totals right, which only
// the owner of these three has; the other reads answer everyone, without the amounts.
struct LedgerRead {
  const char* path;
  const char* passes;
  const char* amount;  // what the answer shows only to a caller who may see totals
};
constexpr LedgerRead kLedgerReads[] = {
    {"accounts", "cashier viewer owner", "\"balanceKES\":4321"},
    {"list/money-entries", "cashier viewer owner", "\"amountKES\":4321"},
    {"list/unmatched", "cashier viewer owner", nullptr},
    {"list/member-adjustments", "cashier viewer owner", nullptr},
    {"list/cash-book?accountId=1", "owner", "4321"},
    {"income-expenditure", "owner", "4321"},
    {"money-report?report=income-expenditure&format=csv", "owner", "4321"},
    {"statement-imports", "cashier viewer owner", nullptr},
    {"schedules", "cashier viewer owner", nullptr},
    {"list/arrears", "cashier viewer owner", nullptr},
    {"member-dues?memberId=1", "cashier viewer owner", nullptr},
    {"list/overdue-loans", "cashier viewer owner", nullptr},
};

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
  std::filesystem::copy(tandaro::test::DistDir(), appDir, std::filesystem::copy_options::recursive);
  std::ofstream(dir.File("peer.sh")) << kScript;

  std::string ledgerRoutes;
  for (const LedgerRoute& route : kLedgerRoutes) ledgerRoutes += std::string(route.path) + " ";
  std::string ledgerReads;
  for (const LedgerRead& read : kLedgerReads) ledgerReads += std::string(read.path) + " ";
  const std::string command = "LEDGER_ROUTES='" + ledgerRoutes + "' LEDGER_READS='" + ledgerReads +
                              "' unshare -n /bin/sh " +
                              dir.File("peer.sh") + " " + appDir;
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

  // A name re-pointed at this computer is refused.
  EXPECT_EQ(answers["foreign-host"].status, 421);

  // The role rules hold from the second address: corrections and a change of a member need the
  // edit right, the report the totals right; the cashier reads no totals and no texts sent, the
  // viewer no member's phone or national ID; the owner may.
  const std::string restricted =
      "{\"ok\":false,\"rbacDenied\":true,\"error\":\"This action is restricted by your "
      "administrator.\"}";
  for (const char* label : {"cashier-reverse", "cashier-cancel", "cashier-edit", "cashier-report"}) {
    EXPECT_EQ(answers[label].status, 403) << label;
    EXPECT_EQ(answers[label].body, restricted) << label;
  }
  EXPECT_EQ(answers["cashier-new"].status, 200) << answers["cashier-new"].body;
  EXPECT_NE(answers["cashier-info"].body.find("\"smsLogs\":[]"), std::string::npos);
  EXPECT_EQ(answers["viewer-state"].status, 200);
  EXPECT_NE(answers["viewer-state"].body.find("\"Wanjiru\""), std::string::npos);
  for (const char* label : {"viewer-state", "viewer-list"}) {
    EXPECT_EQ(answers[label].body.find("712345678"), std::string::npos) << label;
    EXPECT_EQ(answers[label].body.find("22334455"), std::string::npos) << label;
  }
  EXPECT_EQ(answers["viewer-state"].body.find("totalSharesKES"), std::string::npos);
  for (const LedgerRoute& route : kLedgerRoutes) {
    for (const std::string role : {"cashier", "viewer", "owner"}) {
      const Answer& a = answers[role + ":" + route.path];
      if (std::string(route.passes).find(role) != std::string::npos) {
        EXPECT_NE(a.status, 401) << role << " " << route.path << " " << a.body;
        EXPECT_NE(a.status, 403) << role << " " << route.path << " " << a.body;
        EXPECT_NE(a.status, 0) << role << " " << route.path;
      } else {
        EXPECT_EQ(a.status, 403) << role << " " << route.path;
        EXPECT_NE(a.body.find("\"rbacDenied\":true"), std::string::npos)
            << role << " " << route.path << " " << a.body;
      }
    }
  }
  ASSERT_EQ(answers["here-income"].status, 200) << answers["here-income"].body;
  for (const LedgerRead& read : kLedgerReads) {
    for (const std::string role : {"cashier", "viewer", "owner"}) {
      const Answer& a = answers[role + ":" + read.path];
      const bool passes = std::string(read.passes).find(role) != std::string::npos;
      EXPECT_EQ(a.status, passes ? 200 : 403) << role << " " << read.path << " " << a.body;
      if (read.amount != nullptr) {
        EXPECT_EQ(a.body.find(read.amount) != std::string::npos, role == "owner")
            << role << " " << read.path << " " << a.body;
      }
    }
  }
  EXPECT_NE(answers["owner-reverse"].status, 403);
  EXPECT_NE(answers["owner-state"].body.find("totalSharesKES"), std::string::npos);
  EXPECT_NE(answers["owner-state"].body.find("712345678"), std::string::npos);

  // Wrong PINs count for the user across every network address, apart from this computer.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(answers["wrong-" + std::to_string(i)].status, 401);
  EXPECT_EQ(answers["locked"].status, 429);
  EXPECT_EQ(answers["locked-elsewhere"].status, 429);
  EXPECT_EQ(answers["here-login"].status, 200);
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(answers["owner-wrong-" + std::to_string(i)].status, 401) << i;
  EXPECT_EQ(answers["owner-locked"].status, 429);
  EXPECT_EQ(answers["here-owner"].status, 200);
  // The audit log names the address of each refused PIN.
  EXPECT_NE(answers["here-audit"].body.find("\"address\":\"10.77.0.2\""), std::string::npos);
  EXPECT_NE(answers["here-audit"].body.find("\"address\":\"10.77.0.1\""), std::string::npos);
}

}  // namespace
