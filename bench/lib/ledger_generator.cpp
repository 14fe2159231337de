/*
 * Fills a ledger step by step through TChamaDB's operations, with random values from one seeded
 * generator. Members come first, since loans, receipts, turns and meeting entries refer to their
 * ids. Loans come next, so that their cover rests on opening shares alone, and the loans left
 * active are then paid down among the ordinary contributions. Each store call goes through
 * Require, so the first refusal ends the run with an exception, and the rows stored before it are
 * not undone here.
 */
#include "bench/lib/ledger_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "ledger/udb.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace tandaro::bench {
namespace {

const char* const kFirstNames[] = {"Wanjiru", "Otieno", "Akinyi", "Kamau",  "Njeri", "Mutua",
                                   "Chebet",  "Kiprop", "Wafula", "Auma",   "Mwende", "Baraka"};
const char* const kLastNames[] = {"Kamau", "Omondi", "Atieno", "Mwangi", "Wambui", "Kiptoo",
                                  "Achieng", "Mutiso", "Njoroge", "Waweru", "Ouma", "Cherono"};

// msg is taken by reference, so it shows the text the store call wrote even though both stand in
// the same argument list; by value it could be copied before the call ran.
void Require(bool ok, const std::string& what, const std::string& msg) {
  if (!ok) throw std::runtime_error(what + " refused: " + msg);
}

std::string MemberNo(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "CHM%05d", i);
  return buf;
}

}  // namespace

LedgerCounts GenerateLedger(TChamaDB& db, const LedgerShape& shape, const std::string& workDir) {
  std::mt19937_64 rng(shape.seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  LedgerCounts counts;
  std::string msg;
  std::vector<int64_t> ids;
  std::vector<double> openingShares;

  for (int i = 1; i <= shape.members; ++i) {
    int64_t id = 0;
    const std::string name = std::string(kFirstNames[pick(0, 11)]) + " " + kLastNames[pick(0, 11)];
    char phone[16];
    std::snprintf(phone, sizeof phone, "07%08d", i);
    const double shares = pick(1, 60) * 1000.0;
    Require(db.SaveMember(MemberNo(i), name, "ID" + std::to_string(20000000 + i), phone, "Kin",
                          shares, pick(0, 20) * 100.0, id, msg),
            "SaveMember", msg);
    ids.push_back(id);
    openingShares.push_back(shares);
    ++counts.members;
  }
  // A loan can name the next two members as guarantors, wrapping round at the end; with fewer than
  // three members one of them would be the borrower. The later steps are skipped too.
  if (ids.size() < 3) return counts;

  int code = 0;
  // With seed 1 the codes run QG1X1, QG1X2 and so on, each used once; the parked payments start
  // with QP, so the two sets cannot meet.
  auto nextCode = [&] { return "QG" + std::to_string(shape.seed) + "X" + std::to_string(++code); };
  std::vector<std::pair<int64_t, double>> activeLoans;  // borrower, balance
  // What each member may have pledged on earlier loans, counted high (every guarantor as if it
  // pledged the whole part above the borrower's cover, nothing released), so no loan here asks
  // for more cover than its guarantors have free.
  std::vector<double> pledged(ids.size(), 0.0);
  auto freeCover = [&](size_t m) { return std::max(0.0, openingShares[m] - pledged[m]); };
  for (int i = 0; i < shape.loans && i < static_cast<int>(ids.size()); ++i) {
    // Borrowers are distinct members, so none has an active loan yet. The principal stays
    // within the group's rules: three times own shares, and covered by the accepted backing.
    const size_t b = static_cast<size_t>(i);
    const size_t n = ids.size();
    // Of every 12 loans, 3 have no guarantor (i = 0, 4, 8), 3 have one (3, 6, 9) and 6 have two.
    const bool withG1 = i % 4 != 0, withG2 = withG1 && i % 3 != 0;
    double backing = freeCover(b);
    if (withG1) backing += freeCover((b + 1) % n);
    if (withG2) backing += freeCover((b + 2) % n);
    // With own shares of 2000, all free, a draw of 10 and one guarantor with 3000 free, the
    // smallest of 10000, 6000 and 5000 is 5000. aboveOwn is then 3000, and the guarantor has that
    // much less to pledge later.
    const double principal =
        std::min({pick(1, 10) * 1000.0, 3 * openingShares[b], backing});
    if (principal < 100) continue;  // nothing left to back a loan with
    const double aboveOwn = std::max(0.0, principal - freeCover(b));
    if (withG1) pledged[(b + 1) % n] += aboveOwn;
    if (withG2) pledged[(b + 2) % n] += aboveOwn;
    TLoanRecord loan;
    Require(db.IssueLoan(ids[b], principal, pick(1, 5), pick(1, 12),
                         withG1 ? ids[(b + 1) % n] : 0, withG2 ? ids[(b + 2) % n] : 0,
                         "Business stock", loan, msg),
            "IssueLoan", msg);
    const int64_t borrower = ids[b];
    ++counts.loansIssued;
    // Every third index is repaid at once, interest included. These receipts count towards
    // shape.receipts, so the loop below only tops up to that figure and adds none if it is already
    // reached.
    if (i % 3 == 0) {
      TChamaReceiptRecord r;
      Require(db.PostReceipt(borrower, "M-Pesa Paybill", nextCode(), 0, 0,
                             loan.total_repayable_kes, 0, "Loan cleared", r, msg),
              "PostReceipt", msg);
      ++counts.receipts;
      ++counts.loansCleared;
    } else {
      activeLoans.emplace_back(borrower, loan.total_repayable_kes);
    }
  }

  const char* modes[] = {"M-Pesa Paybill", "CASH", "Bank Deposit"};
  while (counts.receipts < shape.receipts) {
    const int64_t member = ids[static_cast<size_t>(pick(0, static_cast<int>(ids.size()) - 1))];
    const char* mode = modes[pick(0, 2)];
    const std::string ref = std::string(mode) == "CASH" ? "" : nextCode();
    if (!activeLoans.empty() && pick(0, 3) == 0) {
      const size_t which = static_cast<size_t>(pick(0, static_cast<int>(activeLoans.size()) - 1));
      // These are references into activeLoans: writing balance updates the stored pair, and
      // neither may be used after the erase below. A balance of 11500 is paid 2875; below 4 the
      // floor gives 0, so 1 is paid instead.
      auto& [borrower, balance] = activeLoans[which];
      // A quarter of what is left: active loans shrink but stay active.
      const double loanPart = std::max(1.0, std::floor(balance / 4));
      TChamaReceiptRecord r;
      Require(db.PostReceipt(borrower, mode, ref, 0, 0, loanPart, 0, "Repayment", r, msg),
              "PostReceipt", msg);
      // The next quarter is worked out from the balance the store reports, not from a subtraction
      // here.
      balance = r.loan_bal_after_kes;
      if (balance <= 0.009) {
        activeLoans.erase(activeLoans.begin() + static_cast<std::ptrdiff_t>(which));
        ++counts.loansCleared;
      }
    } else {
      TChamaReceiptRecord r;
      Require(db.PostReceipt(member, mode, ref, pick(1, 20) * 100.0, pick(0, 3) * 50.0, 0,
                             pick(0, 1) * 50.0, "Monthly contribution", r, msg),
              "PostReceipt", msg);
    }
    ++counts.receipts;
  }

  if (shape.parkedPayments > 0) {
    const std::string csvPath = workDir + "generated_statement.csv";
    std::string csv;
    for (int i = 0; i < shape.parkedPayments; ++i)
      csv += "QP" + std::to_string(shape.seed) + "P" + std::to_string(i) +
             ",2026-03-01 09:00,0799" + std::to_string(100000 + i) + ",UNKNOWN PAYER,NOBODY" +
             std::to_string(i) + "," + std::to_string(pick(1, 50) * 100) + "\r\n";
    if (!tandaro::paths::WriteFileAtomically(csvPath, csv))
      throw std::runtime_error("cannot write " + csvPath);
    int64_t matched = 0, unmatched = 0, skipped = 0;
    Require(db.ImportMpesaCsv(csvPath, matched, unmatched, skipped, msg), "ImportMpesaCsv", msg);
    counts.parked = static_cast<int>(unmatched);
  }

  for (int i = 0; i < shape.merryGoRoundTurns; ++i) {
    int64_t id = 0;
    // Members take turns in the order they were created, starting again when the turns outnumber
    // them. Turns 0 to 49 fall in Cycle 2026 and 50 to 99 in Cycle 2027; every third one is Paid
    // Out.
    const int64_t member = ids[static_cast<size_t>(i % ids.size())];
    Require(db.SaveMgrTurn(0, "Cycle " + std::to_string(2026 + i / 50), 0, "2026-04-01", member,
                           "", 20000, i % 3 ? "Scheduled" : "Paid Out", "", id, msg),
            "SaveMgrTurn", msg);
    ++counts.turns;
  }
  const char* kinds[] = {"Late Arrival Fine", "Absent Without Apology", "Welfare Payout - Hospital"};
  // The members joined today: a meeting of theirs falls on today or later.
  const std::string meetingDay = tandaro::clock::NowText("%Y-%m-%d");
  for (int i = 0; i < shape.meetingEntries; ++i) {
    int64_t id = 0;
    const int64_t member = ids[static_cast<size_t>(pick(0, static_cast<int>(ids.size()) - 1))];
    // pick(0, 4) is 0 one time in five, and only then is UNPAID passed.
    Require(db.AddMeetingEntry(meetingDay, member, "", kinds[pick(0, 2)], pick(1, 5) * 100.0,
                               pick(0, 4) ? "" : "UNPAID", "", id, msg),
            "AddMeetingEntry", msg);
    ++counts.meetingEntries;
  }
  return counts;
}

}  // namespace tandaro::bench
