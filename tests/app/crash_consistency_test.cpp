// Crash consistency of the built program. A copy is started headless, members, loans and a bank
// account are set up over the API, and a client posts receipts (contributions, welfare and fines,
// partial loan repayments, repayments that clear a loan), meeting fines, expenses, transfers
// between the accounts, and reversals of earlier receipts and fines as fast as the server answers, until the program is killed with SIGKILL at a random
// moment. The program is restarted on the same folder and the books are checked: the database
// passes integrity_check, every receipt, fine and reversal that was answered 200 is there as
// posted, nothing is half-applied (member totals, loan repayments, balances and statuses all
// agree with the receipts, each reversal with its correction record; every account's balance is
// its opening balance with the money its rows moved in and out), and receipt numbers run
// without gaps. Rounds continue on the same books.
//
// The normal run makes 20 kills (at least 10, stopping early after about 45 s on a slow
// machine). A long run, without the time bound:
//   TANDARO_CRASH_ROUNDS=200 build/tests/app_tests --gtest_filter='CrashConsistency.*'
// TANDARO_CRASH_SEED=<n> repeats the kill moments and payments of an earlier run (the seed is
// printed at the start).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/built_program.h"
#include "tests/support/database_reader.h"
#include "tests/support/http_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

namespace {

using namespace tandaro::test;
using Json = nlohmann::json;

constexpr double kTolerance = 1e-6;

// What the client knows for certain: everything the server answered 200.
struct PostedReceipt {
  std::string receiptNo;
  int64_t memberId = 0;
  std::string refCode;  // upper-case as sent, or empty for a cash receipt without code
  double shares = 0, welfare = 0, loan = 0, fines = 0;
  std::string reversalOf;  // for a reversal: the receipt it undoes
  bool reversed = false;   // a reversal of it was answered (or refused as done already)
};
struct PostedFine {
  int64_t id = 0;
  int64_t memberId = 0;
  double amount = 0;
  std::string kind, status;
  int64_t reversalOf = 0;
  bool reversed = false;
};
// An expense or a transfer (to toAccountId) out of accountId.
struct PostedEntry {
  int64_t id = 0;
  std::string kind;
  int64_t accountId = 0, toAccountId = 0;
  double amount = 0;
};
struct Member {
  int64_t id = 0;
  double openingShares = 0, openingWelfare = 0;
};
struct Books {
  std::vector<Member> members;
  std::vector<std::string> loansIssued;
  std::vector<PostedReceipt> receipts;
  std::vector<PostedFine> fines;
  std::vector<PostedEntry> entries;
};

constexpr int64_t kCashBox = 1;
// The second account, opened at the start; M-Pesa receipts land in it.
constexpr int64_t kBank = 2;
const char* const kMpesaMode = "M-Pesa Paybill";

double Num(const std::string& text) { return std::strtod(text.c_str(), nullptr); }
int64_t Int(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Checks the books after a restart; `label` names the round in failure messages.
void CheckBooks(const std::string& dbPath, const Books& books, const std::string& label) {
  SCOPED_TRACE(label);
  const DatabaseReader db(dbPath);
  ASSERT_EQ(db.Rows("PRAGMA integrity_check;").at(0).at(0), "ok");

  // Receipt numbers run 1..N without gaps and match the row ids.
  std::map<std::string, std::vector<std::string>> receiptByNo;
  // A reversed receipt's code is kept with its correction, where the receipt reads it from.
  const auto receipts = db.Rows(
      "SELECT r.id, r.receipt_no, r.member_id, r.loan_id, COALESCE(r.ref_code, c.released_code, "
      "''), r.shares_paid_kes, r.welfare_paid_kes, r.loan_repaid_kes, r.fines_paid_kes, "
      "r.total_paid_kes, r.shares_after_kes FROM member_receipts r LEFT JOIN corrections c ON "
      "c.kind = 'RECEIPT' AND c.original_ref = r.receipt_no ORDER BY r.id;");
  for (size_t i = 0; i < receipts.size(); ++i) {
    const auto& r = receipts[i];
    ASSERT_EQ(Int(r[0]), static_cast<int64_t>(i + 1)) << "receipt ids have a gap";
    ASSERT_EQ(Int(r[1].substr(r[1].rfind('-') + 1)), static_cast<int64_t>(i + 1))
        << "receipt number " << r[1] << " out of sequence";
    receiptByNo[r[1]] = r;
  }

  // Every receipt answered 200 is there, as posted.
  for (const PostedReceipt& p : books.receipts) {
    auto it = receiptByNo.find(p.receiptNo);
    ASSERT_NE(it, receiptByNo.end()) << "answered receipt " << p.receiptNo << " is missing";
    const auto& r = it->second;
    EXPECT_EQ(Int(r[2]), p.memberId) << p.receiptNo;
    EXPECT_EQ(r[4], p.refCode) << p.receiptNo;
    EXPECT_NEAR(Num(r[6]), p.welfare, kTolerance) << p.receiptNo;
    EXPECT_NEAR(Num(r[8]), p.fines, kTolerance) << p.receiptNo;
    EXPECT_NEAR(Num(r[5]) + Num(r[7]), p.shares + p.loan, kTolerance) << p.receiptNo;
    EXPECT_NEAR(Num(r[9]), p.shares + p.welfare + p.loan + p.fines, kTolerance) << p.receiptNo;
    if (!p.reversalOf.empty()) {
      EXPECT_EQ(db.Rows("SELECT 1 FROM corrections WHERE kind = 'RECEIPT' AND original_ref = '" +
                        p.reversalOf + "' AND correcting_ref = '" + p.receiptNo + "';")
                    .size(),
                1u)
          << "reversal " << p.receiptNo << " has no correction record";
    }
  }
  // Every correction pairs two receipts that are there, the second the first negated.
  for (auto& c : db.Rows("SELECT o.total_paid_kes, v.total_paid_kes, c.original_ref FROM "
                         "corrections c LEFT JOIN member_receipts o ON o.receipt_no = "
                         "c.original_ref LEFT JOIN member_receipts v ON v.receipt_no = "
                         "c.correcting_ref WHERE c.kind = 'RECEIPT';"))
    EXPECT_NEAR(Num(c[0]) + Num(c[1]), 0, kTolerance) << "reversal of " << c[2];
  // Every fine answered 200 is there, as posted.
  std::map<int64_t, std::vector<std::string>> fineById;
  for (auto& f :
       db.Rows("SELECT id, member_id, amount_kes, entry_kind, status FROM meeting_fines;"))
    fineById[Int(f[0])] = f;
  for (const PostedFine& p : books.fines) {
    auto it = fineById.find(p.id);
    ASSERT_NE(it, fineById.end()) << "answered meeting fine " << p.id << " is missing";
    EXPECT_EQ(Int(it->second[1]), p.memberId);
    EXPECT_NEAR(Num(it->second[2]), p.amount, kTolerance);
    EXPECT_EQ(it->second[3], p.kind);
    EXPECT_EQ(it->second[4], p.status);
  }
  for (const std::string& loanNo : books.loansIssued)
    EXPECT_EQ(db.Rows("SELECT 1 FROM loans WHERE loan_no = '" + loanNo + "';").size(), 1u)
        << "issued loan " << loanNo << " is missing";

  // Each loan: repaid equals its receipts' loan parts; balance and status follow.
  std::map<int64_t, double> repaidByReceipts, oldestActiveBalance;
  for (auto& r : db.Rows("SELECT loan_id, SUM(loan_repaid_kes) FROM member_receipts GROUP BY "
                         "loan_id;"))
    repaidByReceipts[Int(r[0])] = Num(r[1]);
  for (auto& l : db.Rows("SELECT id, member_id, total_repayable_kes, amount_repaid_kes, "
                         "balance_due_kes, status FROM loans ORDER BY id;")) {
    const double total = Num(l[2]), repaid = Num(l[3]), balance = Num(l[4]);
    EXPECT_NEAR(repaid, repaidByReceipts[Int(l[0])], kTolerance) << "loan " << l[0];
    EXPECT_NEAR(balance, total - repaid, kTolerance) << "loan " << l[0];
    EXPECT_EQ(l[5], balance <= 0.009 ? "CLEARED" : "ACTIVE") << "loan " << l[0];
    EXPECT_GE(repaid, -kTolerance) << "loan " << l[0];
    if (l[5] == "ACTIVE") oldestActiveBalance.emplace(Int(l[1]), balance);
  }

  // Guarantor pledges: a loan beyond its borrower's shares is pledged, to the cent, by its own
  // guarantors and no one else, in the same transaction as the loan; no other loan is pledged.
  for (auto& l : db.Rows("SELECT id, principal_kes - borrower_shares_kes, guarantor1_id, "
                         "guarantor2_id, member_id FROM loans ORDER BY id;")) {
    const double need = Num(l[1]);
    double pledged = 0;
    for (auto& g : db.Rows("SELECT guarantor_id, pledged_kes FROM loan_guarantees WHERE loan_id "
                           "= " + l[0] + ";")) {
      EXPECT_TRUE(g[0] == l[2] || g[0] == l[3]) << "loan " << l[0] << " pledged by " << g[0];
      EXPECT_NE(g[0], l[4]) << "loan " << l[0] << " pledged by its borrower";
      EXPECT_GT(Num(g[1]), 0) << "loan " << l[0];
      pledged += Num(g[1]);
    }
    EXPECT_NEAR(pledged, need > 0.01 ? need : 0.0, kTolerance) << "pledges of loan " << l[0];
  }
  EXPECT_TRUE(db.Rows("SELECT 1 FROM loan_guarantees g LEFT JOIN loans l ON l.id = g.loan_id "
                      "WHERE l.id IS NULL;")
                  .empty())
      << "a pledge without its loan";

  // Each member: totals equal opening amounts plus their receipts (and paid meeting fines), and
  // the shares after each receipt follow the same running sum.
  for (const Member& m : books.members) {
    const std::string id = std::to_string(m.id);
    const auto row = db.Rows(
        "SELECT shares_kes, welfare_kes, fines_paid_kes, active_loan_bal_kes FROM members WHERE "
        "id = " +
        id + ";");
    ASSERT_EQ(row.size(), 1u);
    double shares = m.openingShares, welfare = m.openingWelfare, fines = 0;
    for (auto& r : db.Rows("SELECT shares_paid_kes, welfare_paid_kes, fines_paid_kes, "
                           "shares_after_kes, receipt_no FROM member_receipts WHERE member_id = " +
                           id + " ORDER BY id;")) {
      shares += Num(r[0]);
      welfare += Num(r[1]);
      fines += Num(r[2]);
      EXPECT_NEAR(Num(r[3]), shares, kTolerance) << "shares after " << r[4];
    }
    fines += Num(
        db.Rows("SELECT COALESCE(SUM(amount_kes), 0) FROM meeting_fines WHERE member_id = " + id +
                " AND UPPER(entry_kind) NOT LIKE '%WELFARE%' AND UPPER(entry_kind) "
                "NOT LIKE '%PAYOUT%' AND UPPER(status) NOT LIKE '%UNPAID%';")
            .at(0)
            .at(0));
    EXPECT_NEAR(Num(row[0][0]), shares, kTolerance) << "shares of member " << id;
    EXPECT_NEAR(Num(row[0][1]), welfare, kTolerance) << "welfare of member " << id;
    EXPECT_NEAR(Num(row[0][2]), fines, kTolerance) << "fines of member " << id;
    auto active = oldestActiveBalance.find(m.id);
    EXPECT_NEAR(Num(row[0][3]), active == oldestActiveBalance.end() ? 0.0 : active->second,
                kTolerance)
        << "active loan balance of member " << id;
  }

  // Every expense and transfer answered 200 is there, as posted.
  for (const PostedEntry& p : books.entries) {
    const auto row = db.Rows("SELECT kind, account_id, to_account_id, amount_kes FROM "
                             "money_entries WHERE id = " + std::to_string(p.id) + ";");
    ASSERT_EQ(row.size(), 1u) << "answered " << p.kind << " " << p.id << " is missing";
    EXPECT_EQ(row[0][0], p.kind);
    EXPECT_EQ(Int(row[0][1]), p.accountId);
    EXPECT_EQ(Int(row[0][2]), p.toAccountId);
    EXPECT_NEAR(Num(row[0][3]), p.amount, kTolerance);
  }
}

// Each account's balance as the restarted program answers it equals its opening balance with
// what its rows moved: receipts by payment mode, expenses and transfers, loans issued from the
// cash box (none names an account here) and welfare paid out of it.
void CheckAccountBalances(const HeadlessProgram& program, const std::string& dbPath) {
  const DatabaseReader db(dbPath);
  auto sum = [&](const std::string& sql) { return Num(db.Rows(sql).at(0).at(0)); };
  std::map<int64_t, double> expected;
  for (auto& a : db.Rows("SELECT id, opening_kes FROM money_accounts;"))
    expected[Int(a[0])] = Num(a[1]);
  const std::string mpesa = std::string("UPPER(payment_mode) = UPPER('") + kMpesaMode + "')";
  expected[kBank] += sum("SELECT COALESCE(SUM(total_paid_kes), 0) FROM member_receipts WHERE " +
                         mpesa + ";");
  expected[kCashBox] += sum("SELECT COALESCE(SUM(total_paid_kes), 0) FROM member_receipts WHERE "
                            "NOT " + mpesa + ";");
  for (auto& e : db.Rows("SELECT kind, account_id, to_account_id, amount_kes FROM money_entries;")) {
    expected[Int(e[1])] -= Num(e[3]);
    if (e[0] == "TRANSFER") expected[Int(e[2])] += Num(e[3]);
  }
  expected[kCashBox] -= sum("SELECT COALESCE(SUM(principal_kes), 0) FROM loans WHERE status <> "
                            "'CANCELLED';");
  expected[kCashBox] -= sum("SELECT COALESCE(SUM(amount_kes), 0) FROM meeting_fines WHERE "
                            "UPPER(entry_kind) LIKE '%WELFARE%';");
  HttpAnswer a = HttpGet(program.Url("/api/accounts"));
  ASSERT_EQ(a.status, 200);
  const Json accounts = Json::parse(a.body).at("accounts");
  ASSERT_EQ(accounts.size(), expected.size());
  for (const Json& account : accounts)
    EXPECT_NEAR(account.at("balanceKES").get<double>(),
                expected[account.at("id").get<int64_t>()], 0.005)
        << "balance of account " << account.at("name");
}

Json PostJson(const HeadlessProgram& program, const std::string& path, const Json& body,
              long& status) {
  HttpAnswer a = HttpPost(program.Url(path), body.dump());
  status = a.error.empty() ? a.status : 0;
  return status == 0 ? Json() : Json::parse(a.body, nullptr, false);
}

// Gives every member without an active loan a new one. Whole-shilling principals at 5 % for 3
// months keep every balance a whole number of shillings. About half are guaranteed and borrow
// beyond their own shares, so that guarantors pledge cover; a guarantor whose cover is pledged
// already may be refused, which leaves that member without a loan this round.
void IssueLoans(const HeadlessProgram& program, const std::string& dbPath, Books& books,
                std::mt19937_64& rng) {
  std::vector<std::pair<int64_t, double>> borrowers;  // id and shares
  {
    const DatabaseReader db(dbPath);
    for (const Member& m : books.members) {
      const std::string id = std::to_string(m.id);
      if (db.Rows("SELECT 1 FROM loans WHERE status = 'ACTIVE' AND member_id = " + id + ";")
              .empty())
        borrowers.emplace_back(
            m.id, Num(db.Rows("SELECT shares_kes FROM members WHERE id = " + id + ";").at(0).at(0)));
    }
  }
  for (const auto& [id, shares] : borrowers) {
    const Member& guarantor = books.members[rng() % books.members.size()];
    const bool guaranteed = rng() % 2 && guarantor.id != id;
    const int64_t principal = guaranteed
                                  ? static_cast<int64_t>(shares / 20) * 20 + 20 * (1 + rng() % 500)
                                  : 20 * (500 + static_cast<int64_t>(rng() % 1000));
    long status = 0;
    Json answer = PostJson(program, "/api/loan",
                           {{"memberId", id},
                            {"principalKES", principal},
                            {"ratePctPerMonth", 5},
                            {"monthsTerm", 3},
                            {"guarantor1Id", guaranteed ? guarantor.id : 0},
                            {"purposeNote", "School fees"}},
                           status);
    if (guaranteed && status == 400 &&
        answer.value("error", "").rfind("INSUFFICIENT GUARANTOR COVER", 0) == 0)
      continue;
    ASSERT_EQ(status, 200) << answer.dump();
    books.loansIssued.push_back(answer.at("loanNo").get<std::string>());
  }
}

// A refusal that says the record was reversed already: the reversal committed before a kill
// took its answer.
bool AlreadyReversed(long status, const Json& answer) {
  return status == 400 && answer.value("error", "").find("already reversed") != std::string::npos;
}

// Reverses one answered receipt that is neither a reversal nor reversed. Returns false when the
// program was killed.
bool ReverseAReceipt(const HeadlessProgram& program, Books& books, std::mt19937_64& rng) {
  std::vector<size_t> open;
  for (size_t i = 0; i < books.receipts.size(); ++i)
    if (!books.receipts[i].reversed && books.receipts[i].reversalOf.empty()) open.push_back(i);
  if (open.empty()) return true;
  const size_t pick = open[rng() % open.size()];
  const PostedReceipt original = books.receipts[pick];
  long status = 0;
  Json answer = PostJson(program, "/api/receipt-reverse",
                         {{"receiptNo", original.receiptNo}, {"reason", "posted in error"}},
                         status);
  if (status == 0) return false;
  books.receipts[pick].reversed = true;
  if (AlreadyReversed(status, answer)) return true;
  EXPECT_EQ(status, 200) << answer.dump();
  if (status != 200) return true;
  PostedReceipt r{answer.at("receiptNo").get<std::string>(), original.memberId, "",
                  -original.shares, -original.welfare, -original.loan, -original.fines,
                  original.receiptNo};
  books.receipts.push_back(r);
  return true;
}

// The same for one answered meeting entry.
bool ReverseAFine(const HeadlessProgram& program, Books& books, std::mt19937_64& rng) {
  std::vector<size_t> open;
  for (size_t i = 0; i < books.fines.size(); ++i)
    if (!books.fines[i].reversed && books.fines[i].reversalOf == 0) open.push_back(i);
  if (open.empty()) return true;
  const size_t pick = open[rng() % open.size()];
  const PostedFine original = books.fines[pick];
  long status = 0;
  Json answer = PostJson(program, "/api/meeting-reverse",
                         {{"id", original.id}, {"reason", "recorded in error"}}, status);
  if (status == 0) return false;
  books.fines[pick].reversed = true;
  if (AlreadyReversed(status, answer)) return true;
  EXPECT_EQ(status, 200) << answer.dump();
  if (status != 200) return true;
  books.fines.push_back({answer.at("id").get<int64_t>(), original.memberId, -original.amount,
                         original.kind, original.status, original.id});
  return true;
}

// Posts an expense or a transfer between the two accounts. Returns false when the program was
// killed.
bool PostEntry(const HeadlessProgram& program, Books& books, const std::string& kind,
               double amount, std::mt19937_64& rng) {
  const bool fromBank = rng() % 2;
  PostedEntry e{0, kind, fromBank ? kBank : kCashBox,
                kind == "TRANSFER" ? (fromBank ? kCashBox : kBank) : 0, amount};
  long status = 0;
  Json answer = PostJson(program, kind == "TRANSFER" ? "/api/transfer" : "/api/expense",
                         {{"accountId", e.accountId},
                          {"toAccountId", e.toAccountId},
                          {"category", "Venue and refreshments"},
                          {"amountKES", e.amount},
                          {"party", "Hall owner"}},
                         status);
  if (status == 0) return false;
  EXPECT_EQ(status, 200) << answer.dump();
  if (status != 200) return true;
  e.id = answer.at("id").get<int64_t>();
  books.entries.push_back(e);
  return true;
}

// Posts receipts, meeting fines, expenses, transfers and reversals until a request fails (the
// program was killed).
void PostUntilKilled(const HeadlessProgram& program, Books& books, std::mt19937_64& rng,
                     int round) {
  for (int seq = 0;; ++seq) {
    const Member& m = books.members[rng() % books.members.size()];
    auto cents = [&rng](int lo, int hi) {
      return (lo * 100 + static_cast<int>(rng() % ((hi - lo) * 100))) / 100.0;
    };
    const auto kind = static_cast<unsigned>(rng() % 26);
    long status = 0;
    if (kind >= 23) {
      if (!PostEntry(program, books, kind == 23 ? "TRANSFER" : "EXPENSE", cents(50, 2000), rng))
        return;
      continue;
    }
    if (kind >= 20) {
      if (!(kind == 22 ? ReverseAFine(program, books, rng) : ReverseAReceipt(program, books, rng)))
        return;
      continue;
    }
    if (kind < 3) {
      PostedFine f{0, m.id, cents(50, 500),
                   kind == 0 ? "Welfare Payout - Hospital" : "Late Arrival Fine",
                   kind == 1 ? "UNPAID" : "Paid"};
      Json answer = PostJson(program, "/api/meeting-fine",
                             {{"memberId", f.memberId},
                              {"amountKES", f.amount},
                              {"entryKind", f.kind},
                              {"status", f.status},
                              // the same random fine twice is meant, not a slip
                              {"confirmRepeat", true}},
                             status);
      if (status == 0) return;
      ASSERT_EQ(status, 200) << answer.dump();
      f.id = answer.at("id").get<int64_t>();
      books.fines.push_back(f);
      continue;
    }
    PostedReceipt p;
    p.memberId = m.id;
    std::string mode = "CASH";
    if (kind < 8) {
      p.shares = cents(100, 5000);  // cash contribution without a code
    } else if (kind < 12) {
      mode = kMpesaMode;
      p.refCode = "QK" + std::to_string(round) + "X" + std::to_string(seq);
      p.shares = cents(100, 3000);
      p.welfare = cents(50, 500);
      p.fines = kind % 2 ? cents(20, 200) : 0;
    } else if (kind < 18) {
      p.loan = 500 + static_cast<double>(rng() % 3500);  // partial repayment
      p.shares = kind % 2 ? cents(100, 1000) : 0;
    } else {
      p.loan = 40000;  // more than any balance: clears the loan, the rest goes to shares
    }
    Json answer = PostJson(program, "/api/receipt",
                           {{"memberId", p.memberId},
                            {"paymentMode", mode},
                            {"refCode", p.refCode},
                            {"sharesKES", p.shares},
                            {"welfareKES", p.welfare},
                            {"loanRepayKES", p.loan},
                            {"finesKES", p.fines},
                            {"notes", "round " + std::to_string(round)}},
                           status);
    if (status == 0) return;
    ASSERT_EQ(status, 200) << answer.dump();
    p.receiptNo = answer.at("receiptNo").get<std::string>();
    books.receipts.push_back(p);
  }
}

TEST(CrashConsistency, BooksSurviveSigkillWhilePostingReceipts) {
  const uint64_t seed = EnvNumber("TANDARO_CRASH_SEED", std::random_device{}());
  const bool longRun = std::getenv("TANDARO_CRASH_ROUNDS") != nullptr;
  const int rounds = static_cast<int>(EnvNumber("TANDARO_CRASH_ROUNDS", 20));
  const auto started = std::chrono::steady_clock::now();
  std::printf("crash consistency: seed %llu, %d kills (TANDARO_CRASH_SEED / _ROUNDS)\n",
              static_cast<unsigned long long>(seed), rounds);
  std::mt19937_64 rng(seed);

  TempDir dir;
  const std::string appDir = dir.File("app/");
  std::filesystem::copy(DistDir(), appDir, std::filesystem::copy_options::recursive);
  const std::string dbPath = appDir + "data/tandaro.sqlite3";
  Books books;
  HeadlessProgram program(appDir);
  ASSERT_TRUE(program.Start());
  {
    long status = 0;
    Json answer = PostJson(program, "/api/account",
                           {{"name", "Equity Bank"}, {"kind", "bank"}, {"openingKES", 50000}},
                           status);
    ASSERT_EQ(status, 200) << answer.dump();
    ASSERT_EQ(answer.at("id").get<int64_t>(), kBank);
    answer = PostJson(program, "/api/account-map",
                      {{"paymentMode", kMpesaMode}, {"accountId", kBank}}, status);
    ASSERT_EQ(status, 200) << answer.dump();
  }
  for (int i = 0; i < 6; ++i) {
    Member m{0, 60000 + 2500.0 * i, 150.0 * i};
    long status = 0;
    char no[16];
    std::snprintf(no, sizeof no, "CHM%03d", i + 1);
    Json answer = PostJson(program, "/api/member",
                           {{"memberNo", no},
                            {"fullName", std::string("Member ") + no},
                            {"openingShares", m.openingShares},
                            {"openingWelfare", m.openingWelfare}},
                           status);
    ASSERT_EQ(status, 200) << answer.dump();
    m.id = answer.at("memberId").get<int64_t>();
    books.members.push_back(m);
  }

  for (int round = 1; round <= rounds; ++round) {
    if (!longRun && round > 10 &&
        std::chrono::steady_clock::now() - started > std::chrono::seconds(45)) {
      std::printf("crash consistency: time bound reached after %d kills\n", round - 1);
      break;
    }
    IssueLoans(program, dbPath, books, rng);
    if (HasFatalFailure()) return;
    const auto killAfter = std::chrono::milliseconds(20 + rng() % 600);
    std::mt19937_64 clientRng(rng());
    std::thread client([&] { PostUntilKilled(program, books, clientRng, round); });
    std::this_thread::sleep_for(killAfter);
    program.Kill();
    client.join();

    ASSERT_TRUE(program.Start()) << "the program did not come back after kill " << round;
    CheckBooks(dbPath, books,
               "after kill " + std::to_string(round) + " of " + std::to_string(rounds));
    if (HasFatalFailure()) return;
    CheckAccountBalances(program, dbPath);
    if (HasFatalFailure()) return;
    // The restarted program serves the same books.
    HttpAnswer state = HttpGet(program.Url("/api/state"));
    ASSERT_EQ(state.status, 200);
    // Reversed receipts and their reversals are not counted as receipts in force.
    const int64_t inDb = Int(DatabaseReader(dbPath)
                                 .Rows("SELECT (SELECT COUNT(*) FROM member_receipts) - 2 * "
                                       "(SELECT COUNT(*) FROM corrections WHERE kind = "
                                       "'RECEIPT');")
                                 .at(0)
                                 .at(0));
    EXPECT_EQ(Json::parse(state.body).at("kpis").at("receiptCount").get<int64_t>(), inDb);
  }
  std::printf("crash consistency: %zu receipts, %zu meeting fines and %zu expenses and "
              "transfers answered (reversals included), %zu loans issued\n",
              books.receipts.size(), books.fines.size(), books.entries.size(),
              books.loansIssued.size());
}

}  // namespace
