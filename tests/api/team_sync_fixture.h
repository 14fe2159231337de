// What the team-sync tests share: the bodies their actions carry, Staff Access switched on with an
// owner and a cashier, the ledger's key figures, and a fixed clock put back afterwards.
#pragma once

#include <string>

#include "platform/clock.h"
#include "tests/api/api_client.h"

namespace tandaro::test {

inline constexpr const char* kSyncImport = "/api/orvane/sync/import";

// A new member's body for POST /api/member.
inline OJson MemberBody(const std::string& no, const std::string& name) {
  return {{"memberNo", no}, {"fullName", name}, {"openingShares", 0}, {"openingWelfare", 0}};
}

// A cash receipt's body for POST /api/receipt.
inline OJson ReceiptBody(int64_t memberId, const std::string& ref) {
  return {{"memberId", memberId}, {"paymentMode", "Cash"}, {"refCode", ref}, {"sharesKES", 100}};
}

struct StaffTokens {
  std::string owner;    // may do everything
  std::string cashier;  // may post records, not change settings or delete
};

// Switches Staff Access on with the owner (PIN 1234) and a cashier (PIN 5555), both signed in.
inline StaffTokens TurnOnStaffAccess(TestServer& ts) {
  const OJson users = OJson::array({{{"id", "usr-admin"},
                                     {"name", "Owner"},
                                     {"username", "admin"},
                                     {"roleId", "admin"},
                                     {"pin", "1234"}},
                                    {{"id", "usr-cash"},
                                     {"name", "Kamau"},
                                     {"username", "Kamau"},
                                     {"roleId", "cashier"},
                                     {"pin", "5555"}}});
  EXPECT_EQ(ApiPost(ts, "/api/orvane/rbac/save", {{"enabled", true}, {"users", users}}).status,
            200);
  const auto signIn = [&](const char* user, const char* pin) {
    const ApiAnswer a = ApiPost(ts, "/api/orvane/rbac/login", {{"username", user}, {"pin", pin}});
    EXPECT_EQ(a.status, 200) << a.raw;
    return a.json.value("token", "");
  };
  return {signIn("admin", "1234"), signIn("Kamau", "5555")};
}

// The ledger's key figures from the state document.
inline OJson Kpis(TestServer& ts) { return ApiGet(ts, "/api/state").json["kpis"]; }

// Puts the real clock back when the test ends, whatever it fixed.
struct SyncClockGuard {
  ~SyncClockGuard() { tandaro::clock::ResetNow(); }
};

}  // namespace tandaro::test
