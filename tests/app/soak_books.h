// What the books must hold after a soak: the receipts and loans the server answered, each with
// when it was sent and answered, and the restore that replaced the ledger in between. A restore
// brings the books back to the backup it opened: postings answered before that backup was
// taken must be there, postings answered between the backup and the restore are gone if the
// backup does not hold them, and postings sent after the restore was answered must be there.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "base/base64.h"
#include "suite/backup/archive.h"
#include "tests/support/database_reader.h"
#include "tests/support/temp_dir.h"

namespace tandaro::test {

using SoakClock = std::chrono::system_clock;

// One receipt (key: its confirmation code) or loan (key: its purpose note) the server answered.
struct Posting {
  std::string key;
  std::string number;  // receipt or loan number when accepted
  SoakClock::time_point sent, answered;
  bool accepted = false;  // answered 200
};

class PostingLog {
 public:
  void Add(Posting posting) {
    std::lock_guard<std::mutex> guard(lock_);
    postings_.push_back(std::move(posting));
  }
  std::vector<Posting> All() const {
    std::lock_guard<std::mutex> guard(lock_);
    return postings_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<Posting> postings_;
};

// The restore made during the load, and what the backup it opened held.
struct RestorePoint {
  bool happened = false;
  SoakClock::time_point begun, done;
  SoakClock::time_point backupTaken;  // the archive's stamp, to the second (rounded down)
  std::set<std::string> keysInBackup;  // receipt codes and loan notes in the archived ledger
};

enum class Expected { kPresent, kGone, kEither };

// Whether an accepted posting must be in the books after the restore.
inline Expected ExpectedAfter(const Posting& p, const RestorePoint& restore) {
  if (!restore.happened || p.sent > restore.done) return Expected::kPresent;
  if (p.answered < restore.begun)
    return restore.keysInBackup.count(p.key) ? Expected::kPresent : Expected::kGone;
  return Expected::kEither;  // in flight while the ledger was being replaced
}

// Rows of a query on the database file, on a read-only connection of its own.
inline std::vector<std::vector<std::string>> SqlRows(const std::string& dbPath,
                                                     const std::string& sql) {
  return DatabaseReader(dbPath).Rows(sql);
}

// Receipt codes and loan notes with their numbers, as the ledger holds them: key, number.
inline std::vector<std::vector<std::string>> PostingsInLedger(const std::string& dbPath) {
  return SqlRows(dbPath,
                 "SELECT ref_code, receipt_no FROM member_receipts WHERE ref_code IS NOT NULL "
                 "UNION ALL SELECT purpose_note, loan_no FROM loans;");
}

// "yyyy-mm-dd hh:nn:ss" in local time as a moment.
inline SoakClock::time_point LocalStamp(const std::string& text) {
  std::tm tm{};
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
              &tm.tm_hour, &tm.tm_min, &tm.tm_sec);
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;
  return SoakClock::from_time_t(std::mktime(&tm));
}

// Opens the archive and fills the restore point with its stamp and the postings its ledger
// holds. False, with a failure added, when it does not open.
inline bool ReadBackup(const std::string& archivePath, const std::string& passphrase,
                       const TempDir& scratch, RestorePoint& restore) {
  std::string plain, error;
  if (!tandaro::suite::backup::OpenArchive(ReadWholeFile(archivePath), passphrase, plain,
                                           error)) {
    ADD_FAILURE() << archivePath << ": " << error;
    return false;
  }
  const auto manifest = nlohmann::json::parse(plain, nullptr, false);
  restore.backupTaken = LocalStamp(manifest.value("createdAt", ""));
  for (const auto& file : manifest.value("files", nlohmann::json::array())) {
    if (file.value("name", "") != "tandaro.sqlite3") continue;
    std::string bytes;
    if (!tandaro::Base64Decode(file.value("dataBase64", ""), bytes)) break;
    const std::string copy = scratch.File("restored-backup.sqlite3");
    WriteWholeFile(copy, bytes);
    for (const auto& row : PostingsInLedger(copy)) restore.keysInBackup.insert(row[0]);
    return true;
  }
  ADD_FAILURE() << archivePath << " holds no ledger";
  return false;
}

// Each total agrees with the lines it sums, as the ledger keeps them: a member's shares, welfare
// and fines are the opening amounts plus their receipts, and the shares after each receipt
// follow the same running sum; a loan's repaid amount is its receipts' loan parts, its balance
// the rest and its status follows the balance; a member's loan balance is that of the oldest
// active loan. `openings` maps member id to opening shares and welfare.
inline void CheckLedgerTotals(const std::string& dbPath,
                              const std::map<int64_t, std::pair<double, double>>& openings) {
  constexpr double kTolerance = 1e-6;
  const auto num = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
  std::map<std::string, double> repaid;
  for (const auto& r : SqlRows(dbPath, "SELECT loan_id, SUM(loan_repaid_kes) FROM "
                                       "member_receipts GROUP BY loan_id;"))
    repaid[r[0]] = num(r[1]);
  std::map<std::string, double> oldestActive;
  for (const auto& l : SqlRows(dbPath, "SELECT id, member_id, total_repayable_kes, "
                                       "amount_repaid_kes, balance_due_kes, status FROM loans "
                                       "ORDER BY id;")) {
    EXPECT_NEAR(num(l[3]), repaid[l[0]], kTolerance) << "repaid on loan " << l[0];
    EXPECT_NEAR(num(l[4]), num(l[2]) - num(l[3]), kTolerance) << "balance of loan " << l[0];
    EXPECT_EQ(l[5], num(l[4]) <= 0.009 ? "CLEARED" : "ACTIVE") << "status of loan " << l[0];
    if (l[5] == "ACTIVE") oldestActive.emplace(l[1], num(l[4]));
  }
  for (const auto& [id, opening] : openings) {
    const std::string member = std::to_string(id);
    double shares = opening.first, welfare = opening.second, fines = 0;
    for (const auto& r : SqlRows(dbPath, "SELECT shares_paid_kes, welfare_paid_kes, "
                                         "fines_paid_kes, shares_after_kes, receipt_no FROM "
                                         "member_receipts WHERE member_id = " +
                                             member + " ORDER BY id;")) {
      shares += num(r[0]);
      welfare += num(r[1]);
      fines += num(r[2]);
      EXPECT_NEAR(num(r[3]), shares, kTolerance) << "shares after " << r[4];
    }
    const auto row = SqlRows(dbPath, "SELECT shares_kes, welfare_kes, fines_paid_kes, "
                                     "active_loan_bal_kes FROM members WHERE id = " +
                                         member + ";");
    ASSERT_EQ(row.size(), 1u) << "member " << member;
    EXPECT_NEAR(num(row[0][0]), shares, kTolerance) << "shares of member " << member;
    EXPECT_NEAR(num(row[0][1]), welfare, kTolerance) << "welfare of member " << member;
    EXPECT_NEAR(num(row[0][2]), fines, kTolerance) << "fines of member " << member;
    const auto active = oldestActive.find(member);
    EXPECT_NEAR(num(row[0][3]), active == oldestActive.end() ? 0.0 : active->second, kTolerance)
        << "loan balance of member " << member;
  }
}

}  // namespace tandaro::test
