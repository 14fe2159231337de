// The paged, filtered list endpoints over HTTP: paging past the state document's capped lists
// with true totals, every filter with the rows it must give, receipt numbers and codes in any
// letter case, phones as they are written in Kenya, and hostile query values, which are answered
// 200 with the right rows or a clear 400, never a 500, and leave the database as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ledger/udb.h"
#include "platform/clock.h"
#include "tests/api/api_client.h"
#include "tests/support/integrity_check.h"
#include "tests/ledger/ledger_fixture.h"

namespace {

using namespace tandaro::test;

// The query string from name/value pairs, every byte outside the unreserved set %-encoded.
std::string Query(const std::vector<std::pair<std::string, std::string>>& args) {
  std::string out;
  for (const auto& [name, value] : args) {
    out += out.empty() ? "?" : "&";
    out += name + "=";
    for (unsigned char c : value) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '~') {
        out.push_back(static_cast<char>(c));
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
  }
  return out;
}

std::string Numbered(const char* pattern, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, pattern, i);
  return buf;
}

// One ledger for the whole suite, built through the store's own operations, larger than every
// capped list of the state document:
//   70 members CHM001..CHM070, shares growing with the number (so CHM070 holds most); CHM001 is
//      "Wanjiru Kamau", phone 0712 345 679, national id 12345678; CHM002 and CHM003 carry LIKE
//      wildcards and quotes in their names;
//   65 loans, one each for CHM001..CHM065, those of every fifth member cleared on 2026-01-10
//      by receipts with codes QCLR005, QCLR010, … (13 receipts, CHM-2026-0001..0013);
//   50 M-Pesa receipts QK0001..QK0050 from CHM001..CHM010 in turn, ten a day 2026-02-01..05;
//   5 cash receipts from CHM003 on 2026-03-01 (68 receipts in all);
//   105 meeting entries from CHM001..CHM007 in turn, 35 a day 2026-04-01..03, every third a
//      welfare payout;
//   12 merry-go-round turns: "Cycle A" for CHM001..006, "Cycle B" for CHM007..012, odd turns
//      "Scheduled", even ones "Paid Out".
class ListEndpoints : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ts_ = new TestServer();
    TChamaDB& db = ts_->db();
    std::string msg;
    tandaro::clock::SetNow(2026, 1, 10, 9);
    std::vector<int64_t> ids(71);
    for (int i = 1; i <= 70; ++i) {
      std::string name = Numbered("Member %d", i);
      if (i == 1) name = "Wanjiru Kamau";
      if (i == 2) name = "Percent 100% Under_score";
      if (i == 3) name = "O'Brien \"Quote\"";
      ASSERT_TRUE(db.SaveMember(Numbered("CHM%03d", i), name,
                                i == 1 ? "12345678" : Numbered("ID%d", i),
                                i == 1 ? "0712 345 679" : Numbered("07%08d", i), "Kin",
                                10000 + i * 100.0, 1000, ids[static_cast<size_t>(i)], msg))
          << msg;
    }
    for (int i = 1; i <= 65; ++i) {
      TLoanRecord loan;
      ASSERT_TRUE(db.IssueLoan(ids[static_cast<size_t>(i)], 1000, 5, 3, 0, 0, "Stock", loan, msg))
          << msg;
      if (i % 5 == 0) {
        TChamaReceiptRecord r;
        ASSERT_TRUE(db.PostReceipt(ids[static_cast<size_t>(i)], "M-Pesa Paybill",
                                   Numbered("QCLR%03d", i), 0, 0, loan.total_repayable_kes, 0,
                                   "", r, msg))
            << msg;
      }
    }
    for (int j = 1; j <= 50; ++j) {
      tandaro::clock::SetNow(2026, 2, 1 + (j - 1) / 10, 10);
      TChamaReceiptRecord r;
      ASSERT_TRUE(db.PostReceipt(ids[static_cast<size_t>((j - 1) % 10 + 1)], "M-Pesa Paybill",
                                 Numbered("QK%04d", j), 100, 0, 0, 0, "", r, msg))
          << msg;
    }
    tandaro::clock::SetNow(2026, 3, 1, 11);
    for (int j = 1; j <= 5; ++j) {
      TChamaReceiptRecord r;
      ASSERT_TRUE(db.PostReceipt(ids[3], "CASH", "", 50, 0, 0, 0, "", r, msg)) << msg;
    }
    // Meeting entries are recorded once the meetings (up to 2026-04-03) have been held.
    tandaro::clock::SetNow(2026, 4, 3, 11);
    for (int k = 1; k <= 105; ++k) {
      int64_t id = 0;
      ASSERT_TRUE(db.AddMeetingEntry(Numbered("2026-04-%02d", 1 + (k - 1) / 35),
                                     ids[static_cast<size_t>((k - 1) % 7 + 1)], "",
                                     k % 3 == 0 ? "Welfare Payout - Hospital" : "Late Arrival Fine",
                                     100, "", "", id, msg))
          << msg;
    }
    for (int t = 1; t <= 12; ++t) {
      int64_t id = 0;
      ASSERT_TRUE(db.SaveMgrTurn(0, t <= 6 ? "Cycle A" : "Cycle B", (t - 1) % 6 + 1,
                                 "2026-05-01", ids[static_cast<size_t>(t)], "", 20000,
                                 t % 2 ? "Scheduled" : "Paid Out", "", id, msg))
          << msg;
    }
    tandaro::clock::ResetNow();
  }
  static void TearDownTestSuite() {
    delete ts_;
    ts_ = nullptr;
  }

  static OJson List(const std::string& list,
                    const std::vector<std::pair<std::string, std::string>>& args = {}) {
    ApiAnswer a = ApiGet(*ts_, "/api/list/" + list + Query(args));
    EXPECT_EQ(a.status, 200) << list << Query(args) << " " << a.raw;
    return a.json;
  }

  // Every row of the list, page by page, checking that each page states the same total.
  static std::vector<OJson> AllPages(const std::string& list, int64_t pageSize) {
    std::vector<OJson> rows;
    int64_t total = -1;
    for (int64_t offset = 0; total < 0 || offset < total; offset += pageSize) {
      OJson page = List(list, {{"offset", std::to_string(offset)},
                               {"limit", std::to_string(pageSize)}});
      if (total < 0) total = page["total"];
      EXPECT_EQ(page["total"], total);
      EXPECT_EQ(page["offset"], offset);
      EXPECT_EQ(page["limit"], pageSize);
      for (const auto& row : page["rows"]) rows.push_back(row);
      if (page["rows"].empty()) break;
    }
    EXPECT_EQ(static_cast<int64_t>(rows.size()), total) << list;
    return rows;
  }

  static TestServer* ts_;
};

TestServer* ListEndpoints::ts_ = nullptr;

TEST_F(ListEndpoints, PagesReachEveryRowBeyondTheStateDocumentsCaps) {
  const OJson state = ApiGet(*ts_, "/api/state").json;
  struct Case {
    const char* list;
    const char* stateKey;
    size_t stateRows;  // the state document's cap (or the whole list)
    size_t total;
    const char* key;  // a member unique to each row
  };
  const Case cases[] = {{"loans", "loans", 60, 65, "loanNo"},
                        {"receipts", "recentReceipts", 50, 68, "receiptNo"},
                        {"meeting-entries", "meetingFines", 100, 105, "id"},
                        {"merry-rounds", "merryRounds", 12, 12, "id"},
                        {"members", "members", 70, 70, "id"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::vector<OJson> rows = AllPages(c.list, 7);
    ASSERT_EQ(rows.size(), c.total);
    ASSERT_EQ(state[c.stateKey].size(), c.stateRows);
    // The list's head is the state document's list, row for row and member for member.
    for (size_t i = 0; i < c.stateRows; ++i) EXPECT_EQ(rows[i], state[c.stateKey][i]) << i;
    std::set<std::string> seen;
    for (const auto& row : rows) seen.insert(row[c.key].dump());
    EXPECT_EQ(seen.size(), c.total);
  }
  // Pages in the second half of the register are read from its far end; with pages of 8 the
  // last one is short. Row for row they still follow the state document's order.
  const std::vector<OJson> members = AllPages("members", 8);
  ASSERT_EQ(members.size(), state["members"].size());
  for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(members[i], state["members"][i]) << i;
  // Past the caps, the order goes on: oldest last, whether a page is read from the front or,
  // in the second half, from the far end.
  const std::vector<OJson> receipts = AllPages("receipts", 50);
  EXPECT_EQ(receipts, AllPages("receipts", 500));
  EXPECT_EQ(AllPages("receipts", 7), AllPages("receipts", 500));
  EXPECT_EQ(receipts.back()["receiptNo"], "CHM-2026-0001");
  const std::vector<OJson> loans = AllPages("loans", 500);
  EXPECT_EQ(loans.back()["memberNo"], "CHM001");
  EXPECT_EQ(loans.back()["guarantor1Name"], "Self-Backed");
}

TEST_F(ListEndpoints, AnswerShape) {
  const OJson a = List("receipts", {{"offset", "60"}, {"limit", "5"}});
  EXPECT_EQ(Keys(a), (std::vector<std::string>{"ok", "total", "offset", "limit", "rows"}));
  EXPECT_EQ(a["ok"], true);
  EXPECT_EQ(a["total"], 68);
  ASSERT_EQ(a["rows"].size(), 5u);
  EXPECT_EQ(a["rows"][0]["receiptNo"], "CHM-2026-0008");
  // A page past the end is empty but still counts.
  const OJson past = List("receipts", {{"offset", "68"}});
  EXPECT_EQ(past["total"], 68);
  EXPECT_TRUE(past["rows"].is_array() && past["rows"].empty());
}

struct FilterCase {
  const char* list;
  std::vector<std::pair<std::string, std::string>> args;
  int64_t total;
  const char* key = nullptr;    // when set: a member of the first row ...
  const char* first = nullptr;  // ... and its text
};

TEST_F(ListEndpoints, FiltersGiveTheirRows) {
  const std::vector<FilterCase> cases = {
      // Receipts.
      {"receipts", {{"memberId", "1"}}, 5, "refCode", "QK0041"},
      {"receipts", {{"memberId", "5"}}, 6, "refCode", "QK0045"},
      {"receipts", {{"memberId", "3"}, {"from", "2026-03-01"}}, 5, "paymentMode", "CASH"},
      {"receipts", {{"memberId", "999"}}, 0},
      {"receipts", {{"memberId", "abc"}}, 0},
      {"receipts", {{"memberId", ""}}, 68},
      {"receipts", {{"receiptNo", "chm-2026-0001"}}, 1, "refCode", "QCLR005"},
      {"receipts", {{"receiptNo", " CHM-2026-0014 "}}, 1, "refCode", "QK0001"},
      {"receipts", {{"receiptNo", "CHM-2026-001"}}, 0},  // a whole number only
      {"receipts", {{"refCode", "qk0007"}}, 1, "memberNo", "CHM007"},
      {"receipts", {{"refCode", "Qclr010"}}, 1, "receiptNo", "CHM-2026-0002"},
      {"receipts", {{"q", "qk001"}}, 10, "refCode", "QK0019"},
      {"receipts", {{"q", "2026-006"}}, 9, "receiptNo", "CHM-2026-0068"},
      {"receipts", {{"q", "qclr"}}, 13},
      {"receipts", {{"from", "2026-02-01"}, {"to", "2026-02-02"}}, 20, "refCode", "QK0020"},
      {"receipts", {{"from", "2026-03-01"}}, 5},
      {"receipts", {{"to", "2026-01-31"}}, 13},
      {"receipts", {{"from", "2026-02-03"}, {"to", "2026-02-02"}}, 0},
      // Loans.
      {"loans", {{"status", "ACTIVE"}}, 52},
      {"loans", {{"status", "cleared"}}, 13, "memberNo", "CHM065"},
      {"loans", {{"memberId", "5"}}, 1, "status", "CLEARED"},
      {"loans", {{"memberId", "5"}, {"status", "active"}}, 0},
      {"loans", {{"q", "kamau"}}, 1, "memberNo", "CHM001"},
      {"loans", {{"q", "chm06"}}, 6, "memberNo", "CHM065"},
      {"loans", {{"q", "LN-2026-0065"}}, 1, "memberNo", "CHM065"},
      // Meeting entries.
      {"meeting-entries", {{"memberId", "1"}}, 15},
      {"meeting-entries", {{"q", "payout"}}, 35, "entryKind", "Welfare Payout - Hospital"},
      {"meeting-entries", {{"from", "2026-04-02"}, {"to", "2026-04-02"}}, 35, "meetingDate",
       "2026-04-02"},
      {"meeting-entries", {{"memberId", "2"}, {"q", "late"}}, 10},
      // Merry-go-round turns.
      {"merry-rounds", {{"cycle", "cycle b"}}, 6, "memberName", "Member 7 (CHM007)"},
      {"merry-rounds", {{"memberId", "7"}}, 1, "cycleName", "Cycle B"},
      {"merry-rounds", {{"status", "paid out"}}, 6, "memberName", "Member 8 (CHM008)"},
      {"merry-rounds", {{"q", "kamau"}}, 1, "cycleName", "Cycle A"},
      // Members.
      {"members", {}, 70, "memberNo", "CHM070"},
      {"members", {{"sort", "memberNo"}}, 70, "memberNo", "CHM001"},
      {"members", {{"id", "2"}}, 1, "memberNo", "CHM002"},
      {"members", {{"q", "kamau"}}, 1, "memberNo", "CHM001"},
      {"members", {{"q", "chm 001"}}, 1, "memberNo", "CHM001"},
      {"members", {{"q", "#chm001"}}, 1, "memberNo", "CHM001"},
      {"members", {{"q", "chm06"}}, 10, "memberNo", "CHM069"},
      {"members", {{"q", "12345678"}}, 1, "memberNo", "CHM001"},
      {"members", {{"q", "id7"}}, 2, "memberNo", "CHM070"},  // ID70 and ID7
      {"members", {{"q", "id17"}}, 1, "memberNo", "CHM017"},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(std::string(c.list) + Query(c.args));
    const OJson a = List(c.list, c.args);
    EXPECT_EQ(a["total"], c.total);
    EXPECT_EQ(static_cast<int64_t>(a["rows"].size()), std::min<int64_t>(c.total, 50));
    if (c.key && !a["rows"].empty()) {
      EXPECT_EQ(a["rows"][0][c.key], c.first);
    }
  }
}

TEST_F(ListEndpoints, PhonesFoundAsKenyansWriteThem) {
  for (const char* typed : {"0712 345 679", "0712345679", "+254712345679", "254712345679",
                            "+254 712 345 679", "712345679", "0712-345-679", "(0712) 345679",
                            "0712 34", "345 679"}) {
    SCOPED_TRACE(typed);
    const OJson a = List("members", {{"q", typed}});
    ASSERT_EQ(a["total"], 1);
    EXPECT_EQ(a["rows"][0]["phoneNo"], "254712345679");
  }
  // Another member's number, and digits that are no phone's.
  EXPECT_EQ(List("members", {{"q", "0700000042"}})["rows"][0]["memberNo"], "CHM042");
  EXPECT_EQ(List("members", {{"q", "0799 999 999"}})["total"], 0);
}

TEST_F(ListEndpoints, MemberRowsMatchTheStateDocument) {
  const OJson state = ApiGet(*ts_, "/api/state").json;
  const OJson a = List("members", {{"q", "kamau"}});
  ASSERT_EQ(a["rows"].size(), 1u);
  size_t found = 0;
  for (const auto& m : state["members"]) {
    if (m["id"] != a["rows"][0]["id"]) continue;
    EXPECT_EQ(m, a["rows"][0]);
    ++found;
  }
  EXPECT_EQ(found, 1u);
}

TEST_F(ListEndpoints, HostileValuesAreReadSafely) {
  const std::string before = DumpLedgerFile(ts_->db().DbPath());
  const std::string tooLong(4000, 'A');
  struct Hostile {
    const char* list;
    std::vector<std::pair<std::string, std::string>> args;
    long status;
    int64_t total;  // -1: the refusal's message is checked instead
    int64_t offset = 0;
    int64_t limit = 50;
  };
  const char* const kShorten = "Please shorten the search (at most 1000 characters).";
  const char* const kDates = "Please enter dates as YYYY-MM-DD.";
  const std::vector<Hostile> cases = {
      // Wildcards and quotes are taken literally.
      {"members", {{"q", "%"}}, 200, 1},
      {"members", {{"q", "_"}}, 200, 1},
      {"members", {{"q", "100%"}}, 200, 1},
      {"members", {{"q", "'"}}, 200, 1},
      {"members", {{"q", "\"Quote\""}}, 200, 1},
      {"members", {{"q", "\\"}}, 200, 0},
      {"members", {{"q", "' OR 1=1 --"}}, 200, 0},
      {"receipts", {{"q", "%"}}, 200, 0},
      {"receipts", {{"q", "_"}}, 200, 0},
      {"receipts", {{"receiptNo", "%"}}, 200, 0},
      {"receipts", {{"refCode", "' OR ''='"}}, 200, 0},
      {"loans", {{"status", "%"}}, 200, 0},
      // A NUL ends the text (HTTP delivers it cut there).
      {"members", {{"q", std::string("kamau\0zzz", 9)}}, 200, 1},
      {"receipts", {{"q", std::string("\0", 1)}}, 200, 68},
      // Invalid UTF-8 matches nothing and breaks nothing.
      {"members", {{"q", "\xFF\xFE"}}, 200, 0},
      // Too long to search, and dates that are not dates.
      {"members", {{"q", tooLong}}, 400, -1},
      {"receipts", {{"refCode", tooLong}}, 400, -1},
      {"receipts", {{"q", std::string(1000, '%')}}, 200, 0},
      {"receipts", {{"from", "2026-13"}}, 400, -1},
      {"meeting-entries", {{"to", "yesterday"}}, 400, -1},
      // Paging numbers: unreadable ones fall back, large ones are capped or give no rows.
      {"loans", {{"offset", "-5"}}, 200, 65, 0, 50},
      {"loans", {{"limit", "-1"}}, 200, 65, 0, 50},
      {"loans", {{"limit", "0"}}, 200, 65, 0, 50},
      {"loans", {{"limit", "1.5"}}, 200, 65, 0, 50},
      {"loans", {{"limit", "abc"}, {"offset", "x"}}, 200, 65, 0, 50},
      {"loans", {{"limit", "100000"}}, 200, 65, 0, 500},
      {"loans", {{"limit", "99999999999999999999"}}, 200, 65, 0, 50},
      {"loans", {{"offset", "9223372036854775807"}}, 200, 65, 9223372036854775807, 50},
      {"loans", {{"offset", "99999999999999999999"}}, 200, 65, 0, 50},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(std::string(c.list) + Query(c.args));
    ApiAnswer a = ApiGet(*ts_, "/api/list/" + std::string(c.list) + Query(c.args));
    if (c.status == 400) {
      const bool dates = c.args[0].first == "from" || c.args[0].first == "to";
      ExpectRefusal(a, 400, dates ? kDates : kShorten);
      continue;
    }
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(a.json["total"], c.total);
    EXPECT_EQ(a.json["offset"], c.offset);
    EXPECT_EQ(a.json["limit"], c.limit);
    const int64_t expectRows = std::max<int64_t>(0, std::min(c.total - c.offset, c.limit));
    EXPECT_EQ(static_cast<int64_t>(a.json["rows"].size()), expectRows);
  }
  // A NUL that reaches the handler (no HTTP layer cutting it) reads the same.
  THttpRequest request;
  request.method = "GET";
  request.path = "/api/list/members";
  request.fromLoopback = true;
  request.query = {{"q", std::string("kamau\0' OR 1=1", 14)}};
  THttpResponse response;
  ts_->server().HandleRequest(request, response);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(OJson::parse(response.body)["total"], 1);

  EXPECT_EQ(DumpLedgerFile(ts_->db().DbPath()), before);
  EXPECT_EQ(IntegrityCheck(ts_->db().DbPath()), "ok");
}

}  // namespace
