// Report pages and the audit CSV written to files, and the export set for the AGM file.
#include <cstdio>
#include <stdexcept>

#include "documents/doc_text.h"
#include "documents/ureceipt.h"
#include "ledger/udb.h"
#include "platform/paths.h"

namespace {

// Print rules drop the grey background, the margin and the paper's border. The border rule is
// marked important because an inline style on the paper would otherwise win over this sheet.
const char* const kPageHead =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Tandaro Official "
    "Report</title><style>body{background:#f1f5f9;margin:24px;font-family:system-ui,sans-serif}"
    "@media print{body{background:#fff;margin:0}.jr-paper{border:none!important}}</style>"
    "</head><body>";
const char* const kPageTail = "</body></html>";

// Eighteen columns, in the order in which ExportReceiptsCsv appends them: six texts, eight
// amounts, then who served and the three about reversals. A change here needs the same change
// there.
const char* const kCsvHeader =
    "ReceiptNo,Date,MemberNo,MemberName,PaymentMode,RefCode,SharesKES,WelfareKES,LoanRepaidKES,"
    "InterestPortionKES,FinesKES,TotalPaidKES,SharesAfterKES,LoanBalAfterKES,ServedBy,Reverses,"
    "ReversedBy,Reason";

// Writes content over path as a whole (temporary file and rename); throws when that fails.
void WriteWhole(const std::string& path, const std::string& content) {
  tandaro::paths::CreateFolderChain(tandaro::paths::ParentFolder(path));
  if (!tandaro::paths::WriteFileAtomically(path, content))
    throw std::runtime_error("Cannot write file " + path);
}

}  // namespace

// Builds one report and wraps it as a page of its own. The result is true whenever it returns; a
// failed write arrives as the exception from WriteWhole.
bool TReceiptFormatter::SaveReportFile(TChamaDB& db, const std::string& key,
                                       const std::string& path, int64_t memberId) {
  tandaro::paths::CreateFolderChain(tandaro::paths::ParentFolder(path));
  const std::string fragment = ReportHtml(db, key, memberId);
  // A page is one line of text; it ends in CR LF like every text file the documents write.
  WriteWhole(path, kPageHead + fragment + kPageTail + "\r\n");
  return true;
}

std::string TReceiptFormatter::CsvQuote(const std::string& value) {
  std::string out;
  out.reserve(value.size() + 2);
  out.push_back('"');
  for (char c : value) {
    // A quote inside the value is doubled, so 5" pipe becomes "5"" pipe". Commas and line breaks
    // need nothing more than the outer quotes.
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string TReceiptFormatter::CsvText(const std::string& value) {
  // Spreadsheets may run a cell that begins with one of these characters as a formula, even when
  // it is quoted. An apostrophe in front keeps it text: =1+1 is written as "'=1+1". Amounts do not
  // pass through here, so -500.00 stays a number.
  const bool formula = !value.empty() && std::string_view("=+-@\t\r").find(value[0]) !=
                                             std::string_view::npos;
  return CsvQuote(formula ? "'" + value : value);
}

bool TReceiptFormatter::ExportReceiptsCsv(TChamaDB& db, const std::string& path) {
  using tandaro::documents::Fixed;
  tandaro::paths::CreateFolderChain(tandaro::paths::ParentFolder(path));
  std::string csv = std::string(kCsvHeader) + "\r\n";
  {
    // The inner block ends the cursor's life before the file is written.
    auto q = db.AllReceipts();
    for (; !q.Eof(); q.Next()) {
      for (const char* column :
           {"receipt_no", "created_at", "member_no", "full_name", "payment_mode", "code_shown"}) {
        csv += CsvText(q.Text(column));
        csv.push_back(',');
      }
      // The text columns each left a comma behind them, so the first amount must not add another.
      bool first = true;
      for (const char* column :
           {"shares_paid_kes", "welfare_paid_kes", "loan_repaid_kes", "interest_portion_kes",
            "fines_paid_kes", "total_paid_kes", "shares_after_kes", "loan_bal_after_kes"}) {
        if (!first) csv.push_back(',');
        first = false;
        csv += Fixed(q.Float(column), 2);
      }
      csv += "," + CsvText(q.Text("made_by"));
      // A reversal names the receipt it undoes, a reversed receipt the reversal; both say why.
      const std::string reverses = q.Text("reversal_of");
      // The reason column has two sources: a reversal gives its own reason, any other receipt the
      // reason it was reversed for.
      csv += "," + CsvText(reverses) + "," + CsvText(q.Text("reversed_by")) + "," +
             CsvText(q.Text(reverses.empty() ? "reversed_reason" : "reversal_reason"));
      csv += "\r\n";
    }
  }
  WriteWhole(path, csv);
  return true;
}

// ExportReportSet picks these names by position, so a new order would put reports under the wrong
// names. The list is built on the first call and the reference stays valid afterwards.
const std::vector<std::string>& TReceiptFormatter::ExportFileNames() {
  static const std::vector<std::string> kNames = {
      "1_treasurer_signoff.html", "2_agm_dividend_shareout.html", "3_loan_guarantor_schedule.html",
      "4_member_passbook_statement.html", "chama_passbook_audit.csv"};
  return kNames;
}

// Writes the five files one after another and returns their names without the folder. When one
// fails, the exception leaves the earlier files in place and the later ones unwritten.
std::vector<std::string> TReceiptFormatter::ExportReportSet(TChamaDB& db,
                                                            const std::string& exportDir,
                                                            int64_t memberId) {
  const std::string dir = tandaro::paths::WithTrailingSlash(exportDir);
  tandaro::paths::CreateFolderChain(dir);
  const auto& names = ExportFileNames();
  SaveReportFile(db, "summary", dir + names[0], 0);
  SaveReportFile(db, "dividends", dir + names[1], 0);
  SaveReportFile(db, "loans", dir + names[2], 0);
  SaveReportFile(db, "member", dir + names[3], memberId);
  ExportReceiptsCsv(db, dir + names[4]);
  return names;
}
