// TChamaDB: the group's ledger store. It owns the one SQLite connection to the database file
// and offers every ledger operation: settings and presets, the member register, loans, receipts,
// the M-Pesa statement import, the merry-go-round and meeting registers, the group totals, and
// the row readers that the documents and the state document list from.
//
// Every write operation is one transaction: all its rows or none. A refusal returns false with a
// message for the user; an SQL error rolls back what the operation wrote and returns false with
// SQLite's error text (every write runs through tandaro::ledger::RunWrite, ledger/write_op.h).
// The store takes no lock: callers serialise their use (the API server holds its request lock
// around every call).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledger/member_amounts.h"
#include "ledger/list_filters.h"
#include "ledger/loan_instalments.h"
#include "ledger/money_records.h"
#include "ledger/records.h"
#include "ledger/row_cursor.h"
#include "ledger/schedule_records.h"
#include "ledger/sqlite.h"
#include "ledger/statement_import.h"
#include "ledger/statement_preview.h"

namespace tandaro::ledger {
struct TStatementRow;
class TDuesBook;
}  // namespace tandaro::ledger

class TChamaDB {
 public:
  // How a commit reaches the disk. kFull flushes the write-ahead log at every commit, so a write
  // that was answered survives a power cut. kNormal flushes only when the log is folded into the
  // file: faster, and a power cut may take the latest commits (never the file's consistency).
  // The program runs kFull; the benchmarks open kNormal beside it to show what it costs.
  enum class Durability { kFull, kNormal };

  // Opens the database file (creating its folder chain, the file, the schema and the first-run
  // settings as needed). Throws when the file cannot be opened or the schema not created.
  explicit TChamaDB(const std::string& dbPath, Durability durability = Durability::kFull);
  // Commits, folds the write-ahead log into the file and closes the connection.
  ~TChamaDB();
  TChamaDB(const TChamaDB&) = delete;
  TChamaDB& operator=(const TChamaDB&) = delete;

  const std::string& DbPath() const { return dbPath_; }

  // Shared read: an open result set for SQL that binds no parameters. Reads always see every
  // committed write. A failed open is retried once; a second failure throws sql::Error.
  // OpenQuery and Prepare serve the store's own helpers, tests and fuzzers; the documents and
  // the server read through the row readers below, so SQL stays in ledger/.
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
  // Whether a member with this number (normalized as SaveMember does) is on the register, so
  // that saving it changes an existing member.
  bool HasMemberNo(const std::string& memberNo);
  static std::string NormalizePhone(const std::string& phoneNo);

  // ---- Changes to a member on the register (member_changes.cpp) ----
  // Corrects a balance typed at registration by a visible adjustment: the signed changes to the
  // member's shares and welfare are kept with the reason, who made it and when, and applied to
  // the member's running totals in the same transaction; the figure first typed is never
  // rewritten. Refuses (message, nothing written) an unknown member, a missing reason, no
  // change, more than two decimals, and a change that would take a balance below 0.
  bool AdjustMemberBalances(const std::string& memberNo, double sharesChangeKes,
                            double welfareChangeKes, const std::string& reason,
                            const std::string& who, std::string& msg);
  // Marks a member as having left the group on leftOn (yyyy-mm-dd, "" for today; never after
  // today nor before they joined), with the reason. The member stays on the register and in
  // every history; from then on they cannot borrow, guarantee, take a new merry-go-round turn
  // or pay a new receipt. Refuses an unknown member, one who left already, a missing reason and
  // a member who still owes on a loan.
  bool MemberLeave(const std::string& memberNo, const std::string& reason,
                   const std::string& leftOn, const std::string& who, std::string& msg);
  // Adjustments of the opening balances, newest first with the member's number and name; only
  // one member's when memberId is given.
  TRowCursor ListMemberAdjustments(std::optional<int64_t> memberId, const TListPage& page,
                                   int64_t& total);

  // The operations that record money (loans, receipts, meeting entries, assigning a parked
  // payment, a statement import) keep `who` made the record: the signed-in staff member's name,
  // or "" for the treasurer (stored as "Treasurer"). Those that pay money out (issuing a loan, a
  // welfare payout, a merry-go-round turn) take `paidFrom`, the account it leaves: refused with
  // a message, nothing stored, when that account is unknown, closed or opened after the day.

  // ---- Loans ----
  bool IssueLoan(int64_t memberId, double principal, double ratePctPerMonth, int64_t monthsTerm,
                 int64_t guarantor1Id, int64_t guarantor2Id, const std::string& purposeNote,
                 TLoanRecord& loan, std::string& msg, const std::string& who = "",
                 const TPaidFrom& paidFrom = {});
  void NextLoanNo(std::string& loanNo);
  // What each member has pledged as guarantor and not yet had released (guarantees.h): the
  // pledges on active loans, each in the proportion of its loan still due.
  void PledgedCover(TMemberAmounts& pledged);
  bool LoadLoan(const std::string& loanNo, TLoanRecord& loan);

  // ---- Receipts ----
  // paidOn: the day the money was received, yyyy-mm-dd, never after today nor before the member
  // joined; "" for today. The receipt is dated that day at the moment of posting; its number
  // follows the order of posting.
  bool PostReceipt(int64_t memberId, const std::string& paymentMode, const std::string& refCode,
                   double sharesKes, double welfareKes, double loanRepayKes, double finesKes,
                   const std::string& notes, TChamaReceiptRecord& receipt, std::string& msg,
                   const std::string& who = "", const std::string& paidOn = "");
  void NextReceiptNo(std::string& receiptNo);
  bool LoadReceipt(const std::string& receiptNo, TChamaReceiptRecord& receipt);

  // ---- M-Pesa statement import ----
  // Imports a statement, each line all or nothing, the lines committed in batches. Every line
  // stored is counted once: matched (posted to a member), unmatched (parked, also when its
  // posting was refused or failed) or skipped (its code is stored already). A line that can be
  // neither posted nor parked is counted as skipped and stops the import: false with SQLite's
  // message, the lines before it kept unless the failure ended their batch's transaction (then
  // the counts leave that batch out too). False with a message, all counts 0, when the file
  // cannot be opened. When skippedRows is given it receives, in line order, every row that was
  // not stored with its reason: the duplicates counted in skippedCount and the rows refused as
  // no payment (unreadable, too few columns, no code, an amount that is not a number, not above
  // 0 or with more than two decimals). Blank lines and header lines are no rows.
  bool ImportMpesaCsv(const std::string& csvPath, int64_t& matchedCount, int64_t& unmatchedCount,
                      int64_t& skippedCount, std::string& msg, const std::string& who = "",
                      std::vector<TStatementRowSkip>* skippedRows = nullptr);
  bool AssignUnmatched(int64_t unmatchedId, int64_t memberId, const std::string& allocTarget,
                       TChamaReceiptRecord& receipt, std::string& msg,
                       const std::string& who = "");
  // Assigns a parked payment split over the member's accounts as a receipt would be: the parts
  // must add up to the payment's amount to the cent, and then meet every rule of posting a
  // receipt. The receipt carries the payment's code and completion date, as assigning it whole.
  bool AssignUnmatchedSplit(int64_t unmatchedId, int64_t memberId, const TPaymentParts& parts,
                            TChamaReceiptRecord& receipt, std::string& msg,
                            const std::string& who = "");
  bool WriteMpesaTemplate(const std::string& csvPath);

  // ---- Statement preview (the rules: ledger/statement_preview.h) ----
  // What importing the row would do, reading the register and writing nothing. A whole statement
  // is judged with one tandaro::ledger::TStatementJudge, which reads the register once.
  tandaro::ledger::TStatementVerdict JudgeStatementRow(const tandaro::ledger::TStatementRow& row);
  // Whether an M-Pesa code is on a receipt, parked, released by a reversed receipt, or the
  // reference of one of the group's expenses, income or transfers.
  bool IsStatementCodeRecorded(const std::string& code);

  // ---- Importing a previewed statement (statement_import.cpp) ----
  // Judges every row again and stores it in one transaction: the member payments posted as
  // receipts (the template import's posting rules, or the choice's split), the rest of the
  // payments parked, and rows that are no member payment, recorded already or unreadable left
  // alone, so importing the same statement twice posts nothing the second time. A choice naming
  // a receipt no row has, two choices for one receipt, or a posting the treasurer chose that is
  // refused gives false with a message naming the row, and nothing is stored.
  // The import is kept with `fileName` and what became of every row (statement_import_log.cpp);
  // summary.importId is its id.
  bool ImportStatement(const std::vector<tandaro::ledger::TStatementRow>& rows,
                       const std::vector<tandaro::ledger::TStatementChoice>& choices,
                       const std::string& fileName, const std::string& who,
                       tandaro::ledger::TStatementImportSummary& summary, std::string& msg);

  // ---- Imports kept (statement_import_log.cpp) ----
  // Stores one import and its rows' outcomes in the caller's write transaction; answers its id.
  int64_t KeepStatementImport(const tandaro::ledger::TStatementImportRecord& record,
                              const std::vector<tandaro::ledger::TStatementRowOutcome>& rows);
  // Every import kept, newest first, without its rows.
  std::vector<tandaro::ledger::TStatementImportRecord> StatementImports();
  // One import with its rows in statement order (each posted row with its member's number and
  // name); false when no import has the id.
  bool LoadStatementImport(int64_t id, tandaro::ledger::TStatementImportRecord& record,
                           std::vector<tandaro::ledger::TStatementRowOutcome>& rows);

  // ---- Merry-go-round and meeting registers ----
  bool SaveMgrTurn(int64_t id, const std::string& cycleName, int64_t turnNo,
                   const std::string& payoutDate, int64_t memberId, const std::string& memberName,
                   double potAmountKes, const std::string& status, const std::string& notes,
                   int64_t& newId, std::string& msg, const TPaidFrom& paidFrom = {});
  bool AddMeetingEntry(const std::string& meetingDate, int64_t memberId,
                       const std::string& memberName, const std::string& entryKind,
                       double amountKes, const std::string& status, const std::string& notes,
                       int64_t& newId, std::string& msg, const std::string& who = "",
                       const TPaidFrom& paidFrom = {});
  // The id of the latest standing entry typed in the last ten minutes for the same member (or
  // typed name), kind and amount, or 0: recording it again is most often the same fine twice.
  int64_t RecentSameMeetingEntry(int64_t memberId, const std::string& memberName,
                                 const std::string& entryKind, double amountKes);
  // Records the payment of an unpaid fine as a receipt of its member with the fine's amount as
  // the fines part; the fine reads as paid while that receipt stands. Refuses (message, nothing
  // written) an unknown entry, one that is not an unpaid fine of a registered member, a reversed
  // one or one already paid, and whatever receipt posting refuses. On success `receipt` is the
  // new receipt as read back.
  bool PayMeetingFine(int64_t entryId, const std::string& paymentMode, const std::string& refCode,
                      TChamaReceiptRecord& receipt, std::string& msg, const std::string& who = "");

  // ---- Corrections (corrections.cpp) ----
  // A mistaken entry is never edited or deleted: it is undone by a compensating entry that
  // leaves it in view, and the correction (what, by what, why, who, when) is kept in its own
  // table. Each refuses with a message and writes nothing when the reason is empty, the record
  // is unknown, already corrected, or itself a correction; `who` is the person making it.
  //
  // Reverses a receipt: a new receipt with every part negated undoes its effect on the
  // member's totals and on its loan (a loan it cleared is active again); its payment code is
  // released so the payment can be posted again, and a parked M-Pesa payment it came from is
  // open for assignment again. On success `reversal` is the new receipt as read back.
  bool ReverseReceipt(const std::string& receiptNo, const std::string& reason,
                      const std::string& who, TChamaReceiptRecord& reversal, std::string& msg);
  // Cancels a loan issued by mistake, allowed only while nothing is repaid on it; it then
  // counts in no total. On success `loan` is the cancelled loan as read back.
  bool CancelLoan(const std::string& loanNo, const std::string& reason, const std::string& who,
                  TLoanRecord& loan, std::string& msg);
  // Reverses a meeting entry with a new entry of the same kind and the negated amount; on
  // success `newId` is the new entry's id.
  bool ReverseMeetingEntry(int64_t entryId, const std::string& reason, const std::string& who,
                           int64_t& newId, std::string& msg);
  // Cancels a merry-go-round turn not yet paid out: it stays in the register marked "Cancelled"
  // and no longer holds its member's place in the cycle.
  bool CancelMgrTurn(int64_t turnId, const std::string& reason, const std::string& who,
                     std::string& msg);

  // Dismisses a parked payment that is no member's payment (a wrong paybill, a refund): it stays
  // in the table marked "DISMISSED" with the reason, who and when, can no longer be assigned,
  // and its code still keeps the same payment from being imported again. Refuses a missing
  // reason and a payment that is not open.
  bool DismissUnmatched(int64_t unmatchedId, const std::string& reason, const std::string& who,
                        std::string& msg);

  // ---- The group's accounts, expenses, other income and transfers ----
  // (accounts.cpp, money_entries.cpp; the reversal in corrections.cpp.) Each write refuses with
  // a message and writes nothing on bad input.
  //
  // Creates (account.id 0) or changes an account: a name no other account has, a kind of
  // kAccountKinds, an opening balance of at least KES 0 in whole cents and its date ("" for
  // today, never after today nor after the account's first entry), status "ACTIVE" or "CLOSED".
  // On success `id` is the account's id.
  bool SaveAccount(const TMoneyAccount& account, int64_t& id, std::string& msg);
  // Every account, oldest first.
  std::vector<TMoneyAccount> MoneyAccounts();
  // Makes the receipts paid by this mode (compared trimmed, in any letter case) count in the
  // account, which must be open. A mode with no account counts in the default cash account:
  // the oldest account of kind "cash" (every ledger starts with one).
  bool MapPaymentMode(const std::string& paymentMode, int64_t accountId, std::string& msg);
  std::vector<TModeAccount> PaymentModeAccounts();
  // The categories of "EXPENSE" or "INCOME" entries, in the order they were added, and adding
  // one of the group's own (a name not on that list yet).
  std::vector<std::string> MoneyCategories(const std::string& direction);
  bool AddMoneyCategory(const std::string& direction, const std::string& name, std::string& msg);
  // Records the balance the account's statement showed on `date` ("" for today; not after
  // today nor before the account opened) against the ledger's balance that day. Refused: an
  // unknown account, a bad date, an amount with more than two decimals or beyond the limit.
  bool ReconcileAccount(int64_t accountId, const std::string& date, double statementKes,
                        const std::string& who, TReconciliation& result, std::string& msg);
  // Every account's figures at the end of `asOf` (yyyy-mm-dd) with the date it was last
  // reconciled by then, and the expense and income totals to that day. Figures are in whole
  // cents.
  std::vector<TAccountBalance> AccountBalances(const std::string& asOf, TMoneyTotals& totals);
  // Records an expense, an income or a transfer. Refused: an amount not above 0, with more
  // than two decimals or beyond the amount limit; an unknown or closed account; a transfer to
  // the same account; an expense or income category not on its list; a date after today or
  // before an account's opening date; a reference already used on a receipt or another entry.
  // On success `id` is the new entry's id.
  bool RecordMoneyEntry(const TMoneyEntryInput& entry, int64_t& id, std::string& msg);
  // Reverses the expense, income or transfer (`kind`, in any letter case) with a new entry of
  // the same kind, accounts and category and the negated amount, dated today; its reference is
  // released. Refused like the other corrections, and as not found when the entry is of another
  // kind. On success `newId` is the reversing entry's id.
  bool ReverseMoneyEntry(int64_t entryId, const std::string& kind, const std::string& reason,
                         const std::string& who, int64_t& newId, std::string& msg);

  // ---- Contribution schedules, dues and arrears (schedules.cpp, dues.cpp) ----
  // The rules of dues and of settling them: ledger/dues_book.h.
  //
  // Creates a schedule (in.scheduleId 0) or changes one from in.fromDate forward, as a new
  // version; the dues before that day stay as they were. Refused (message, nothing written): a
  // fund other than shares or welfare, an amount not above 0 or with more than two decimals, an
  // unknown frequency or due day, no meeting dates for a meetings schedule, a date that is no
  // date, an end before the start, a change dated before the schedule's start or not after its
  // latest change, an unknown schedule or member. On success `scheduleId` is the schedule's id.
  bool SaveSchedule(const TScheduleInput& in, int64_t& scheduleId, std::string& msg);
  // Excuses a member from a schedule's dues falling from in.fromDate to in.toDate. Refused: an
  // unknown member or schedule, dates that are no dates or the wrong way round, no reason.
  bool ExcuseMember(const TExcusalInput& in, int64_t& excusalId, std::string& msg);
  bool HasSchedules();
  // Every schedule with its versions, oldest first; every excusal, oldest first.
  std::vector<TSchedule> Schedules();
  std::vector<TExcusal> ScheduleExcusals();
  // The member's dues up to today with what was paid against each, and their standing in each
  // fund with a schedule. False when there is no such member.
  bool MemberDues(int64_t memberId, TMemberDues& dues);
  // A page of the members who owe, in `order`; `total` is how many owe and `totals` what the
  // whole list owes.
  std::vector<TMemberArrears> ArrearsList(TArrearsOrder order, const TListPage& page,
                                          int64_t& total, TArrearsTotals& totals);
  TArrearsTotals ArrearsTotals();

  // ---- Loan instalments (ledger/loan_instalments.h; overdue_loans.cpp) ----
  // A page of the active loans with an instalment past its due date and not paid in full, the
  // longest overdue first (ties by loan number); `total` is how many there are.
  std::vector<TOverdueLoan> OverdueLoans(const TListPage& page, int64_t& total);

  // ---- Group totals ----
  void GetSummary(TChamaSummary& summary);
  // Only the totals a member's share weight and projected dividend are computed from (shares,
  // fines, loan interest, the welfare kitty and the dividend pool), the rest left 0: what a page of members needs,
  // without the summary's costlier sums over every receipt.
  void GetShareOutTotals(TChamaSummary& summary);
  // Each member's payout of the distributable pool in whole cents, adding up to the pool
  // (dividend_allocation.h), from totals read by GetSummary or GetShareOutTotals.
  void AllocateDividends(const TChamaSummary& totals, TMemberAmounts& allocation);

  // ---- Row readers for the documents and the state document ----
  // Each returns its rows as an open cursor, columns named as in the table (all of them) plus
  // the joined names given. Values are bound, so every reader is one cached statement whatever
  // it is asked for. A limit below 0 (kAllRows) reads every row. Errors throw sql::Error.
  static constexpr int64_t kAllRows = -1;
  // Member rows (here and in ListMembers) add left_on: the day the member left the group, ""
  // for a member still in it.
  // Every member, largest shareholding first, equal shares by member number.
  TRowCursor MembersByShares();
  // The member with this id; no row when there is none.
  TRowCursor MemberById(int64_t memberId);
  // The member with the smallest id; no row on an empty register.
  TRowCursor FirstMember();
  // Loans newest first with the borrower's member_no and full_name, and the guarantors' names:
  // g1_nm (selfLabel when the first guarantor is no member) and g2_nm ("" when none).
  TRowCursor LoanBook(std::string_view selfLabel, int64_t limit);
  // One member's receipts, oldest first.
  TRowCursor MemberReceipts(int64_t memberId);
  // Receipts with the payer's member_no and full_name: every one oldest first, or the latest
  // newest first.
  TRowCursor AllReceipts();
  TRowCursor RecentReceipts(int64_t limit);
  // M-Pesa statement lines still open (not assigned to a member), newest first.
  TRowCursor OpenUnmatchedMpesa();
  // Merry-go-round turns, cycle names in descending order, each cycle by turn number.
  TRowCursor MerryGoRoundTurns();
  // Meeting entries (fines and welfare payouts), newest first.
  TRowCursor RecentMeetingEntries(int64_t limit);

  // ---- Paged lists for the full registers ----
  // Each sets total to the number of rows the filter matches and returns the page of them, in
  // the order of the matching list above (ties by id), with the same columns. A page past the
  // end has no rows.
  TRowCursor ListReceipts(const TReceiptFilter& filter, const TListPage& page, int64_t& total);
  // Loans with g1_nm/g2_nm as LoanBook(selfLabel).
  TRowCursor ListLoans(const TLoanFilter& filter, std::string_view selfLabel,
                       const TListPage& page, int64_t& total);
  TRowCursor ListMeetingEntries(const TMeetingEntryFilter& filter, const TListPage& page,
                                int64_t& total);
  TRowCursor ListMerryRounds(const TMerryRoundFilter& filter, const TListPage& page,
                             int64_t& total);
  TRowCursor ListMembers(const TMemberFilter& filter, const TListPage& page, int64_t& total);
  // Parked M-Pesa payments of any status, newest first, with dismissed_reason, dismissed_by and
  // dismissed_at ("" unless dismissed).
  TRowCursor ListUnmatched(const TUnmatchedFilter& filter, const TListPage& page, int64_t& total);
  // Expenses, income and transfers newest first, with the account names (account_name,
  // to_account_name: "" for none) and their corrections (reversed_by, reversed_reason,
  // reversal_of: ids as text, "" for none).
  TRowCursor ListMoneyEntries(const TMoneyEntryFilter& filter, const TListPage& page,
                              int64_t& total);

  // ---- The group's money reports (money_reports.cpp) ----
  // A page of one account's cash book: every movement in or out of it between the filter's days
  // (from its opening date at the earliest), oldest first, with the columns entry_date, kind,
  // record_id, details, money_in, money_out and balance (the running balance after the row).
  // `broughtForward` is the balance before the page's first row: the opening balance with every
  // earlier movement. Nothing (total 0) when the account is unknown.
  std::optional<TRowCursor> ListCashBook(const TCashBookFilter& filter, const TListPage& page,
                                         int64_t& total, double& broughtForward);
  // The year's income and expenditure statement.
  TIncomeExpenditure IncomeExpenditure(int year);

 private:
  // Puts a parked payment's amount into the parts of its receipt, or refuses with a message.
  using PartsOfPayment =
      std::function<bool(double amount, TPaymentParts& parts, std::string& msg)>;
  // Assigning a parked payment, whole or split: the receipt with the payment's code and date,
  // and the parked row marked matched, in one transaction.
  bool AssignParked(int64_t unmatchedId, int64_t memberId, const PartsOfPayment& partsOf,
                    TChamaReceiptRecord& receipt, std::string& msg, const std::string& who);
  // Runs a read to its first row, retrying once like OpenQuery.
  void OpenRead(tandaro::sql::Statement& query);
  // A row reader's prepared and bound statement, opened by OpenRead, as a cursor.
  TRowCursor OpenRows(tandaro::sql::Statement&& query);
  // The SQL of one paged list: its count, its page, and optionally the same page read from the
  // list's other end (the inner order reversed, the rows still answered in the list's order),
  // which a page in the list's second half uses so that no page sorts more than half the list.
  struct TPageSql {
    const char* count;
    const char* page;
    const char* pageFromEnd = nullptr;
  };
  // Counts, then opens the page; bindFilter binds the filter's values to both, bindPageOnly
  // (when given) what only the page names.
  using BindStep = std::function<void(tandaro::sql::Statement&)>;
  TRowCursor OpenPage(const TPageSql& sql, const BindStep& bindFilter, const TListPage& page,
                      int64_t& total, const BindStep& bindPageOnly = {});
  // The dues of every schedule up to today.
  tandaro::ledger::TDuesBook ReadDuesBook();
  void EnsureSchema();
  void EnsureDefaultSettings();
  // The cash account and the starting categories, for a new file and for one from before the
  // group's accounts were kept.
  void EnsureMoneyDefaults();
  // The stored book of account movements with the triggers that keep it in step, built from the
  // records when the file does not hold it as this program keeps it.
  void EnsureAccountMovements();

  tandaro::sql::Connection conn_;
  std::string dbPath_;
};
