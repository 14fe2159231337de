// M-Pesa statement import and matching: posting statement payments to members by account
// reference or phone, parking the rest, assigning parked payments later, and the template file.

#include <algorithm>
#include <optional>
#include <vector>

#include "base/text_util.h"
#include "ledger/input_rules.h"
#include "ledger/money_tolerance.h"
#include "ledger/mpesa_csv.h"
#include "ledger/receipt_post.h"
#include "ledger/statement_post.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/paths.h"

using tandaro::text::EqualsIgnoreCaseAscii;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace {

const char kTemplateHeader[] =
    "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference(MemberNo_or_MemberNo-LOAN),"
    "PaidInKES";

using StatementLine = tandaro::ledger::TStatementPayment;

enum class LineKind { kPayment, kNoRow, kRefused };

// Reads one statement line into its parts. A blank line and a header are no rows of the
// statement (kNoRow); a row that cannot be a payment is kRefused with the reason in `reason`.
LineKind ParseStatementLine(const std::string& line, StatementLine& out, std::string& reason) {
  if (Trim(line).empty()) return LineKind::kNoRow;
  const std::vector<std::string> f = tandaro::ledger::SplitCsvLine(line);
  std::string first = Trim(f[0]);
  // A spreadsheet may start the file with a byte order mark.
  if (first.rfind("\xEF\xBB\xBF", 0) == 0) first.erase(0, 3);
  if (EqualsIgnoreCaseAscii(first, "ReceiptNo") || EqualsIgnoreCaseAscii(first, "RefCode"))
    return LineKind::kNoRow;
  out = StatementLine{};
  out.code = UpperAscii(first);
  if (f.size() < 6) {
    reason = "It has " + std::to_string(f.size()) + " of the 6 columns of a statement row.";
    return LineKind::kRefused;
  }
  out.time = Trim(f[1]);
  out.phone = TChamaDB::NormalizePhone(Trim(f[2]));
  out.name = Trim(f[3]);
  out.account = Trim(f[4]);
  if (out.code.empty()) {
    reason = "It has no M-Pesa code.";
    return LineKind::kRefused;
  }
  const std::string typed = Trim(f[5]);
  std::string amountText;
  for (char c : typed)
    if (c != ',') amountText.push_back(c);
  if (!tandaro::ledger::ParseDecimal(amountText, out.amount)) {
    reason = "The amount \"" + typed + "\" is not a number.";
    return LineKind::kRefused;
  }
  if (!tandaro::ledger::IsSomeAmount(out.amount)) {
    reason = "The amount " + typed + " is not a payment received.";
    return LineKind::kRefused;
  }
  if (!tandaro::ledger::HasWholeCents(out.amount)) {
    reason = "The amount " + typed + " has more than 2 decimal places.";
    return LineKind::kRefused;
  }
  return LineKind::kPayment;
}

// The member key of an account reference: upper-cased, cut at its first "-" unless the text
// starts with it, then normalised like a member number.
std::string MemberNoFromAccount(const std::string& account) {
  std::string key = UpperAscii(account);
  const size_t dash = key.find('-');
  if (dash != std::string::npos && dash != 0) key.resize(dash);
  return TChamaDB::NormalizeMemberNo(key);
}

enum class LineFate { kDuplicate, kMatched, kParked };
enum class LineAction { kPostOrPark, kPark };

// Statement lines per write transaction of the import. Each commit is a flush to the disk, so
// a batch keeps a long statement's import fast; the import answers only once it has finished,
// so a batch lost to a power cut holds no line anyone was told about.
constexpr int64_t kImportBatchLines = 500;

struct LineTally {
  int64_t matched = 0, parked = 0, duplicates = 0;
  std::vector<TStatementRowSkip> duplicateRows;
  void Count(LineFate fate, int64_t lineNo, const std::string& code) {
    switch (fate) {
      case LineFate::kMatched: ++matched; break;
      case LineFate::kParked: ++parked; break;
      case LineFate::kDuplicate:
        ++duplicates;
        duplicateRows.push_back({lineNo, code, "The code " + code + " is recorded already."});
        break;
    }
  }
  int64_t Lines() const { return matched + parked + duplicates; }
  void Add(const LineTally& other) {
    matched += other.matched;
    parked += other.parked;
    duplicates += other.duplicates;
    duplicateRows.insert(duplicateRows.end(), other.duplicateRows.begin(),
                         other.duplicateRows.end());
  }
};

// One statement line in the caller's open write transaction. A code already on a receipt,
// parked, or released by a reversed receipt is a duplicate and writes nothing (a reversed
// payment is posted again by hand, to the member it belongs to). Otherwise kPostOrPark posts
// the payment to the member the account reference or phone names, or parks it when none
// matches; kPark parks it without looking for a member. Returns false when the posting is
// refused (the caller rolls back); an SQL error throws. A receipt is posted as made by `who`.
bool ImportLine(TChamaDB& db, const StatementLine& s, LineAction action, const std::string& who,
                LineFate& fate) {
  if (db.IsStatementCodeRecorded(s.code)) {
    fate = LineFate::kDuplicate;
    return true;
  }
  int64_t memberId = 0;
  if (action == LineAction::kPostOrPark) {
    auto q = db.Prepare(
        "SELECT id FROM members WHERE member_no = :mno OR (phone_no <> '' AND phone_no = :ph) "
        "ORDER BY CASE WHEN member_no = :mno THEN 0 ELSE 1 END LIMIT 1;");
    q.Bind(":mno", MemberNoFromAccount(s.account)).Bind(":ph", s.phone).Open();
    if (!q.Eof()) memberId = q.Int("id");
  }
  if (memberId == 0) {
    tandaro::ledger::ParkStatementPayment(db, s);
    fate = LineFate::kParked;
    return true;
  }
  std::string refusal;
  fate = LineFate::kMatched;
  return tandaro::ledger::PostStatementPayment(db, memberId, s, std::nullopt, who, refusal);
}

}  // namespace

bool TChamaDB::ImportMpesaCsv(const std::string& csvPath, int64_t& matchedCount,
                              int64_t& unmatchedCount, int64_t& skippedCount, std::string& msg,
                              const std::string& who,
                              std::vector<TStatementRowSkip>* skippedRows) {
  matchedCount = unmatchedCount = skippedCount = 0;
  msg.clear();
  std::vector<TStatementRowSkip> refused;
  tandaro::ledger::CsvLineReader reader(csvPath);
  if (!reader.IsOpen()) {
    msg = "CSV file not found: " + csvPath;
    return false;
  }
  // Lines commit in batches of kImportBatchLines, each line a step of its own inside the batch:
  // a refused posting undoes only its own line, and a store failure keeps the lines before it.
  // The counts grow only when a batch has committed, so they always say what is stored.
  LineTally committed, batch;
  std::string error;
  bool failed = false;
  try {
    std::optional<tandaro::sql::WriteTransaction> txn;
    std::string line;
    bool usable = false;
    StatementLine s;
    std::string reason;
    int64_t lineNo = 0;
    while (reader.Next(line, usable)) {
      ++lineNo;
      if (!usable) {
        refused.push_back({lineNo, "",
                           "The line is not readable text (over 64 KB, a NUL byte or not "
                           "UTF-8)."});
        continue;
      }
      const LineKind kind = ParseStatementLine(line, s, reason);
      if (kind == LineKind::kNoRow) continue;
      if (kind == LineKind::kRefused) {
        refused.push_back({lineNo, s.code, reason});
        continue;
      }
      if (!txn) txn.emplace(conn_);
      LineFate fate = LineFate::kDuplicate;
      bool stored = tandaro::ledger::RunStep(
          conn_, error, [&] { return ImportLine(*this, s, LineAction::kPostOrPark, who, fate); });
      // A posting that was refused or failed left nothing behind: park the payment instead, so
      // it stays in view for the treasurer to assign.
      if (!stored && conn_.InTransaction())
        stored = tandaro::ledger::RunStep(
            conn_, error, [&] { return ImportLine(*this, s, LineAction::kPark, who, fate); });
      if (!stored) {
        failed = true;
        break;
      }
      batch.Count(fate, lineNo, s.code);
      if (batch.Lines() == kImportBatchLines) {
        txn->Commit();
        txn.reset();
        committed.Add(batch);
        batch = {};
      }
    }
    // After a failure the lines before it are kept, unless the failure ended the transaction.
    if (txn && conn_.InTransaction()) {
      txn->Commit();
      committed.Add(batch);
    }
  } catch (const tandaro::sql::Error& e) {
    if (!failed) error = e.what();
    failed = true;
  }
  matchedCount = committed.matched;
  unmatchedCount = committed.parked;
  skippedCount = committed.duplicates;
  if (skippedRows) {
    // Every row in file order: the refused ones and the duplicates that were committed.
    *skippedRows = std::move(refused);
    skippedRows->insert(skippedRows->end(), committed.duplicateRows.begin(),
                        committed.duplicateRows.end());
    std::stable_sort(skippedRows->begin(), skippedRows->end(),
                     [](const auto& a, const auto& b) { return a.line < b.line; });
  }
  if (!failed) return true;
  // The store itself failed: the line it failed on is counted as skipped and the import stops,
  // so the caller learns of it. Importing the file again picks up from what was committed (what
  // is stored already is skipped as a duplicate).
  ++skippedCount;
  msg = error;
  return false;
}

bool TChamaDB::AssignUnmatched(int64_t unmatchedId, int64_t memberId,
                               const std::string& allocTarget, TChamaReceiptRecord& receipt,
                               std::string& msg, const std::string& who) {
  return AssignParked(
      unmatchedId, memberId,
      [&](double amount, TPaymentParts& parts, std::string&) {
        if (EqualsIgnoreCaseAscii(allocTarget, "loan")) {
          parts.loanRepayKes = amount;
        } else if (EqualsIgnoreCaseAscii(allocTarget, "welfare")) {
          parts.welfareKes = amount;
        } else {
          parts.sharesKes = amount;
        }
        return true;
      },
      receipt, msg, who);
}

bool TChamaDB::AssignUnmatchedSplit(int64_t unmatchedId, int64_t memberId,
                                    const TPaymentParts& split, TChamaReceiptRecord& receipt,
                                    std::string& msg, const std::string& who) {
  return AssignParked(
      unmatchedId, memberId,
      [&](double amount, TPaymentParts& parts, std::string& refusal) {
        if (!tandaro::ledger::SplitCoversPayment(split, amount, refusal)) return false;
        parts = split;
        return true;
      },
      receipt, msg, who);
}

bool TChamaDB::AssignParked(int64_t unmatchedId, int64_t memberId, const PartsOfPayment& partsOf,
                            TChamaReceiptRecord& receipt, std::string& msg,
                            const std::string& who) {
  receipt = TChamaReceiptRecord{};
  msg.clear();
  std::string receiptNo;
  // The receipt and the parked row's mark commit together, so money is never both on a
  // receipt and still open for assignment.
  const bool assigned = tandaro::ledger::RunWrite(conn_, msg, [&] {
    tandaro::ledger::ReceiptInput in;
    in.madeBy = who;
    {
      auto q = conn_.Prepare("SELECT * FROM mpesa_unmatched WHERE id = :id;");
      q.Bind(":id", unmatchedId).Open();
      if (!q.Eof() && q.Text("status") == "DISMISSED") {
        msg = "Payment " + q.Text("ref_code") + " was dismissed and cannot be assigned.";
        return false;
      }
      if (q.Eof() || q.Text("status") != "OPEN") {
        msg = "Unmatched M-Pesa entry not found or already matched.";
        return false;
      }
      in.refCode = q.Text("ref_code");
      TPaymentParts parts;
      if (!partsOf(q.Float("amount_kes"), parts, msg)) return false;
      in.sharesKes = parts.sharesKes;
      in.welfareKes = parts.welfareKes;
      in.loanRepayKes = parts.loanRepayKes;
      in.finesKes = parts.finesKes;
      in.notes = "Matched from Unmatched M-Pesa (" + q.Text("account_hint") + ")";
      in.paidOn = tandaro::ledger::StatementDate(q.Text("tx_time"));
      in.paidOnFromStatement = true;
    }
    in.memberId = memberId;
    in.paymentMode = "M-Pesa Paybill";
    if (!tandaro::ledger::PostReceiptRows(*this, in, receiptNo, msg)) return false;
    conn_.Prepare(
             "UPDATE mpesa_unmatched SET status='MATCHED', matched_receipt_no=:rno WHERE id=:uid;")
        .Bind(":rno", receiptNo)
        .Bind(":uid", unmatchedId)
        .Execute();
    return true;
  });
  if (assigned) LoadReceipt(receiptNo, receipt);
  return assigned;
}

bool TChamaDB::WriteMpesaTemplate(const std::string& csvPath) {
  return tandaro::paths::WriteFileAtomically(csvPath, std::string(kTemplateHeader) + "\r\n");
}
