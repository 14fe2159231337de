// TChamaDB: the group's ledger store. It owns the one SQLite connection to the database file
// and offers every ledger operation: settings and presets, the member register, loans, receipts,
// the M-Pesa statement import, the merry-go-round and meeting registers, and the group totals.
//
// Every write operation is one transaction: all its rows or none. A refusal returns false with a
// message for the user; an SQL error rolls back what the operation wrote and returns false with
// SQLite's error text. The store takes no lock: callers serialise their use (the API server
// holds its request lock around every call).
#pragma once

#include <cstdint>
#include <string>

#include "ledger/records.h"
#include "ledger/sqlite.h"

class TChamaDB {
 public:
  // Opens the database file (creating its folder chain, the file, the schema and the first-run
  // settings as needed). Throws when the file cannot be opened or the schema not created.
  explicit TChamaDB(const std::string& dbPath);
  // Commits, folds the write-ahead log into the file and closes the connection.
  ~TChamaDB();
  TChamaDB(const TChamaDB&) = delete;
  TChamaDB& operator=(const TChamaDB&) = delete;

  const std::string& DbPath() const { return dbPath_; }

  // Shared read: an open result set for SQL that binds no parameters. Reads always see every
  // committed write. A failed open is retried once; a second failure throws sql::Error.
  tandaro::sql::Statement OpenQuery(const std::string& sql);

  // A statement on the store's connection for reads that bind text parameters.
  tandaro::sql::Statement Prepare(const std::string& sql) { return conn_.Prepare(sql); }
  // How many prepared statements the connection keeps cached (bounded; see sql::Connection).
  size_t CachedStatementCount() const { return conn_.CachedStatementCount(); }

  // ---- Settings and presets ----
  void LoadSettings(TChamaSettings& settings);
  bool SaveSettings(const TChamaSettings& settings, std::string& msg);
  static void ApplyGroupPreset(const std::string& groupType, TChamaSettings& settings);

  // ---- Member register ----
  bool SaveMember(const std::string& memberNo, const std::string& fullName,
                  const std::string& nationalId, const std::string& phoneNo,
                  const std::string& nextOfKin, double openingShares, double openingWelfare,
                  int64_t& memberId, std::string& msg);
  static std::string NormalizeMemberNo(const std::string& memberNo);
  static std::string NormalizePhone(const std::string& phoneNo);

  // ---- Loans ----
  bool IssueLoan(int64_t memberId, double principal, double ratePctPerMonth, int64_t monthsTerm,
                 int64_t guarantor1Id, int64_t guarantor2Id, const std::string& purposeNote,
                 TLoanRecord& loan, std::string& msg);
  void NextLoanNo(std::string& loanNo);
  bool LoadLoan(const std::string& loanNo, TLoanRecord& loan);

  // ---- Receipts ----
  bool PostReceipt(int64_t memberId, const std::string& paymentMode, const std::string& refCode,
                   double sharesKes, double welfareKes, double loanRepayKes, double finesKes,
                   const std::string& notes, TChamaReceiptRecord& receipt, std::string& msg);
  void NextReceiptNo(std::string& receiptNo);
  bool LoadReceipt(const std::string& receiptNo, TChamaReceiptRecord& receipt);

  // ---- M-Pesa statement import ----
  bool ImportMpesaCsv(const std::string& csvPath, int64_t& matchedCount, int64_t& unmatchedCount,
                      int64_t& skippedDupes, std::string& msg);
  bool AssignUnmatched(int64_t unmatchedId, int64_t memberId, const std::string& allocTarget,
                       TChamaReceiptRecord& receipt, std::string& msg);
  bool WriteMpesaTemplate(const std::string& csvPath);

  // ---- Merry-go-round and meeting registers ----
  bool SaveMgrTurn(int64_t id, const std::string& cycleName, int64_t turnNo,
                   const std::string& payoutDate, int64_t memberId, const std::string& memberName,
                   double potAmountKes, const std::string& status, const std::string& notes,
                   int64_t& newId, std::string& msg);
  bool AddMeetingEntry(const std::string& meetingDate, int64_t memberId,
                       const std::string& memberName, const std::string& entryKind,
                       double amountKes, const std::string& status, const std::string& notes,
                       int64_t& newId, std::string& msg);

  // ---- Group totals ----
  void GetSummary(TChamaSummary& summary);

 private:
  void EnsureSchema();
  void EnsureDefaultSettings();

  tandaro::sql::Connection conn_;
  std::string dbPath_;
};
