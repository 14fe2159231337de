// The printed report of one statement import: the statement's name and the days it covers, who
// imported it and when, what the import did in counts and amounts, and every row of the
// statement with what became of it.
#include "documents/doc_text.h"
#include "documents/report_bodies.h"
#include "documents/ureceipt.h"
#include "ledger/statement_import.h"
#include "platform/clock.h"

using namespace tandaro::documents;
using tandaro::ledger::TStatementImportRecord;
using tandaro::ledger::TStatementRowOutcome;

namespace {

// Renders one import from two inputs: the record supplies the title, period and summary cards, and
// the row outcomes fill the table. StatementImportHtml borrows the paper, header, table and
// signature pieces of the official reports, so it has to close the paper div itself. Nothing is
// read from the ledger; only the clock is consulted.
const char* const kFact =
    "<div style=\"border:1px solid #cbd5e1;border-radius:10px;padding:8px 12px\">"
    "<div style=\"font-size:10.5px;font-weight:800;color:#64748b\">%s</div>"
    "<div style=\"font-size:15px;font-weight:900;margin-top:2px\">%s</div></div>";

// Six cells in the same order as the cells of kRow; a column added or moved in one must change in
// the other.
const char* const kHead =
    "<th style=\"text-align:right;padding:8px 6px\">LINE</th>"
    "<th style=\"text-align:left;padding:8px 6px\">RECEIPT</th>"
    "<th style=\"text-align:left;padding:8px 6px\">COMPLETED</th>"
    "<th style=\"text-align:left;padding:8px 6px\">PAID BY</th>"
    "<th style=\"text-align:right;padding:8px 6px\">AMOUNT (KES)</th>"
    "<th style=\"text-align:left;padding:8px 6px\">OUTCOME</th>";

// A macro because adjacent string literals join at compile time, which a const char* variable
// could not do.
#define CELL "padding:6px;border-bottom:1px solid #e2e8f0;vertical-align:top"
// Seven slots for six columns: the last cell takes both the outcome and the note beneath it.
const char* const kRow =
    "<tr><td style=\"" CELL ";text-align:right\">%s</td>"
    "<td style=\"" CELL ";font-family:monospace;white-space:nowrap\">%s</td>"
    "<td style=\"" CELL ";white-space:nowrap\">%s</td>"
    "<td style=\"" CELL "\">%s</td>"
    "<td style=\"" CELL ";text-align:right;font-family:monospace;white-space:nowrap\">%s</td>"
    "<td style=\"" CELL "\"><strong>%s</strong><br><span style=\"color:#64748b\">%s</span></td>"
    "</tr>";
#undef CELL

// The outcome in words; a posted row names its member.
std::string OutcomeText(const TStatementRowOutcome& row) {
  // Returns plain text with the member's name unescaped; the caller escapes the whole result.
  if (row.outcome == "posted") return "Posted to " + row.memberNo + " " + row.memberName;
  if (row.outcome == "parked") return "Parked";
  if (row.outcome == "skipped") return "Skipped";
  if (row.outcome == "notMemberPayment") return "Not a member payment";
  if (row.outcome == "alreadyImported") return "Already imported";
  // Every outcome not matched above lands here, an empty or unknown one too.
  return "Cannot be read";
}

// An empty start means that no period is known. A statement covering a single day shows that day
// once, not as a range.
std::string PeriodText(const TStatementImportRecord& r) {
  if (r.periodFrom.empty()) return "no dated rows";
  return r.periodFrom == r.periodTo ? r.periodFrom : r.periodFrom + " to " + r.periodTo;
}

}  // namespace

std::string TReceiptFormatter::StatementImportHtml(const TChamaSettings& settings,
                                                   const TStatementImportRecord& record,
                                                   const std::vector<TStatementRowOutcome>& rows) {
  const auto& s = record.summary;
  const std::tm now = tandaro::clock::Now();
  std::string out = kReportPaper;
  // The file name goes in raw because ReportHeaderHtml escapes the title; escaping it here as well
  // would print "A&B" as "A&amp;B".
  out += ReportHeaderHtml(settings, "IMP-" + std::to_string(s.importId),
                          "M-Pesa Statement Import: " +
                              (record.fileName.empty() ? "unnamed statement" : record.fileName));
  Fill(out,
       "<p style=\"margin:0 0 12px;font-size:12.5px\">Statement period <strong>%s</strong>. "
       "Imported %s by %s.</p>",
       {Esc(PeriodText(record)), Esc(record.importedAt), Esc(record.importedBy)});
  out +=
      "<div style=\"display:grid;grid-template-columns:repeat(4,1fr);gap:10px;"
      "margin-bottom:16px\">";
  // The counts come from the record's summary and are not recounted from rows, so the cards do not
  // depend on the table.
  Fill(out, kFact, {"ROWS READ", std::to_string(s.rowsRead)});
  Fill(out, kFact, {"POSTED", std::to_string(s.posted) + " &middot; KES " + Money(s.postedKes)});
  Fill(out, kFact, {"PARKED", std::to_string(s.parked) + " &middot; KES " + Money(s.parkedKes)});
  Fill(out, kFact, {"SKIPPED BY CHOICE", std::to_string(s.skipped)});
  Fill(out, kFact, {"NOT MEMBER PAYMENTS", std::to_string(s.notMemberPayment)});
  Fill(out, kFact, {"ALREADY IMPORTED", std::to_string(s.alreadyImported)});
  Fill(out, kFact, {"CANNOT BE READ", std::to_string(s.unreadable)});
  out += "</div>";
  OpenTable(out, kHead);
  // Rows keep the order they were given in. For a negative amount the sign is split off: -250
  // becomes the minus entity followed by Money(250). That cell skips Esc, which would turn the
  // entity into visible text.
  for (const TStatementRowOutcome& row : rows)
    Fill(out, kRow,
         {std::to_string(row.line), Esc(row.receiptNo), Esc(row.completionTime), Esc(row.payer),
          (row.amountKes < 0 ? "&minus;" : "") + Money(row.amountKes < 0 ? -row.amountKes
                                                                            : row.amountKes),
          Esc(OutcomeText(row)), Esc(row.note)});
  CloseTable(out, "");
  out += SignatureBlockHtml(settings, DateText(now));
  // Closes the div that kReportPaper opened.
  out += "</div>";
  return out;
}
