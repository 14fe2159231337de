// The imports of previewed statements as the ledger keeps them: one row per import with its
// counts, and what became of each of its rows (TChamaDB::KeepStatementImport,
// StatementImports, LoadStatementImport).
#include "ledger/statement_import.h"
#include "ledger/udb.h"
#include "platform/clock.h"

using tandaro::ledger::TStatementImportRecord;
using tandaro::ledger::TStatementRowOutcome;

namespace {

// The query must be standing on a row, or the first read throws. Columns are found by name, so
// their order in the table does not matter, but a renamed or missing one raises an error.
TStatementImportRecord ReadRecord(const tandaro::sql::Statement& q) {
  TStatementImportRecord r;
  r.summary.importId = q.Int("id");
  r.fileName = q.Text("file_name");
  r.periodFrom = q.Text("period_from");
  r.periodTo = q.Text("period_to");
  r.importedAt = q.Text("imported_at");
  r.importedBy = q.Text("imported_by");
  r.summary.rowsRead = q.Int("rows_read");
  r.summary.posted = q.Int("posted");
  r.summary.postedKes = q.Float("posted_kes");
  r.summary.parked = q.Int("parked");
  r.summary.parkedKes = q.Float("parked_kes");
  r.summary.skipped = q.Int("skipped");
  r.summary.notMemberPayment = q.Int("not_member_payment");
  r.summary.alreadyImported = q.Int("already_imported");
  r.summary.unreadable = q.Int("unreadable");
  return r;
}

}  // namespace

// Opens no transaction of its own: the caller must hold one, as ImportStatement does through
// RunWrite, or a failure part-way would leave an import with only some of its rows. The record's
// importedAt and importId are not used; the time is taken from the clock here and the id from the
// insert.
int64_t TChamaDB::KeepStatementImport(const TStatementImportRecord& record,
                                      const std::vector<TStatementRowOutcome>& rows) {
  const tandaro::ledger::TStatementImportSummary& s = record.summary;
  conn_.Prepare(
           "INSERT INTO statement_imports (file_name, period_from, period_to, imported_at,"
           " imported_by, rows_read, posted, posted_kes, parked, parked_kes, skipped,"
           " not_member_payment, already_imported, unreadable) VALUES (:f, :pf, :pt, :at, :by,"
           " :rr, :po, :pok, :pa, :pak, :sk, :nm, :ai, :ur);")
      .Bind(":f", record.fileName)
      .Bind(":pf", record.periodFrom)
      .Bind(":pt", record.periodTo)
      .Bind(":at", tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"))
      .Bind(":by", record.importedBy)
      .Bind(":rr", s.rowsRead)
      .Bind(":po", s.posted)
      .Bind(":pok", s.postedKes)
      .Bind(":pa", s.parked)
      .Bind(":pak", s.parkedKes)
      .Bind(":sk", s.skipped)
      .Bind(":nm", s.notMemberPayment)
      .Bind(":ai", s.alreadyImported)
      .Bind(":ur", s.unreadable)
      .Execute();
  // Read before the row inserts below, each of which changes the connection's last row id.
  const int64_t id = conn_.LastInsertRowId();
  // Each temporary statement is released at the end of its pass, so the next Prepare of the same
  // text can reuse the compiled handle. Rows that were not posted store member id 0.
  for (const TStatementRowOutcome& row : rows)
    conn_.Prepare(
             "INSERT INTO statement_import_rows (import_id, line, receipt_no, completion_time,"
             " payer, amount_kes, outcome, member_id, note) VALUES (:id, :ln, :rn, :ct, :py,"
             " :amt, :oc, :mid, :nt);")
        .Bind(":id", id)
        .Bind(":ln", row.line)
        .Bind(":rn", row.receiptNo)
        .Bind(":ct", row.completionTime)
        .Bind(":py", row.payer)
        .Bind(":amt", row.amountKes)
        .Bind(":oc", row.outcome)
        .Bind(":mid", row.memberId)
        .Bind(":nt", row.note)
        .Execute();
  return id;
}

std::vector<TStatementImportRecord> TChamaDB::StatementImports() {
  std::vector<TStatementImportRecord> list;
  // Eof is tested before the first read, so a ledger without imports gives an empty list.
  // Descending ids put the newest import first.
  for (auto q = OpenQuery("SELECT * FROM statement_imports ORDER BY id DESC;"); !q.Eof(); q.Next())
    list.push_back(ReadRecord(q));
  return list;
}

bool TChamaDB::LoadStatementImport(int64_t id, TStatementImportRecord& record,
                                   std::vector<TStatementRowOutcome>& rows) {
  // Cleared before the lookup, so an unknown id returns false with no rows and leaves the record
  // as the caller passed it.
  rows.clear();
  {
    // The inner block ends this query before the one for the rows begins. The id is an integer, so
    // only digits and perhaps a sign are joined into the SQL.
    auto q = OpenQuery("SELECT * FROM statement_imports WHERE id = " + std::to_string(id) + ";");
    if (q.Eof()) return false;
    record = ReadRecord(q);
  }
  // The left join keeps rows whose member id matches no member, such as the 0 of a parked row, and
  // COALESCE gives them empty names. Names come from the members table as it is now, not as it was
  // at the import. Ordering by rowid returns the rows as KeepStatementImport inserted them, in the
  // order of the statement.
  for (auto q = OpenQuery(
           "SELECT r.*, COALESCE(m.member_no, '') AS member_no, COALESCE(m.full_name, '') AS"
           " full_name FROM statement_import_rows r LEFT JOIN members m ON m.id = r.member_id"
           " WHERE r.import_id = " +
           std::to_string(id) + " ORDER BY r.rowid;");
       !q.Eof(); q.Next()) {
    TStatementRowOutcome row;
    row.line = q.Int("line");
    row.receiptNo = q.Text("receipt_no");
    row.completionTime = q.Text("completion_time");
    row.payer = q.Text("payer");
    row.amountKes = q.Float("amount_kes");
    row.outcome = q.Text("outcome");
    row.memberId = q.Int("member_id");
    row.memberNo = q.Text("member_no");
    row.memberName = q.Text("full_name");
    row.note = q.Text("note");
    // The row is built anew on each pass, so its strings can be moved into the list instead of
    // copied.
    rows.push_back(std::move(row));
  }
  return true;
}
