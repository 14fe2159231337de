// Report pages and the audit CSV on disk: exact bytes, quoting, folder creation, replacement
// and failures that leave nothing half-written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "documents/ureceipt.h"
#include "tests/documents/documents_fixture.h"

namespace tandaro::test {
namespace {

// A data row has the same 18 columns: six quoted texts, eight plain numbers, then four quoted
// texts. The header itself is not quoted. Adding or moving a column means changing the expected
// rows in the tests below as well.
const std::string kHeader =
    "ReceiptNo,Date,MemberNo,MemberName,PaymentMode,RefCode,SharesKES,WelfareKES,LoanRepaidKES,"
    "InterestPortionKES,FinesKES,TotalPaidKES,SharesAfterKES,LoanBalAfterKES,ServedBy,Reverses,"
    "ReversedBy,Reason\r\n";

// Returns the names directly inside the folder, subfolders included, without descending into them.
// A set makes the comparison independent of the order in which the file system lists them, and
// leftover temporary files would show up as extra names.
std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

using ReportFilesTest = DocumentsTest;

TEST(CsvQuote, DoublesInnerQuotes) {
  // Quotes are put around the cell even when it is empty or has nothing to escape.
  EXPECT_EQ(TReceiptFormatter::CsvQuote(""), "\"\"");
  EXPECT_EQ(TReceiptFormatter::CsvQuote("Otieno, Peter"), "\"Otieno, Peter\"");
  EXPECT_EQ(TReceiptFormatter::CsvQuote("Peter \"Pete\""), "\"Peter \"\"Pete\"\"\"");
}

// A cell a spreadsheet would run as a formula is written as text; any other cell as it stands.
TEST(CsvText, WritesFormulaCellsAsText) {
  // The first character decides: "=", "+", "-", "@", a tab or a carriage return gets an apostrophe
  // in front. A later "=" does not count, and neither does one after a space. The apostrophe goes
  // inside the quotes, and inner quotes are still doubled.
  const struct {
    const char* cell;
    const char* written;
  } cases[] = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+254712345678", "\"'+254712345678\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1:A9)", "\"'@SUM(A1:A9)\""},
      {"\tcmd", "\"'\tcmd\""},
      {"\rcmd", "\"'\rcmd\""},
      {"Wanjiku = chair", "\"Wanjiku = chair\""},
      {" =1", "\" =1\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(TReceiptFormatter::CsvText(c.cell), c.written) << c.cell;
}

// Text typed by people reaches the audit file as text, whichever column it lands in.
TEST_F(ReportFilesTest, CsvWritesNoCellAsAFormula) {
  // The name, the reason and the person who reverses each begin with a different formula
  // character, so three separate columns are tested.
  const int64_t a = AddMember("CHM001", "=HYPERLINK(\"http://x\")", 0);
  Post(a, "Cash", "", 100, 0, 0, 0);
  TChamaReceiptRecord reversal;
  std::string msg;
  ASSERT_TRUE(db().ReverseReceipt("CHM-2026-0001", "@SUM(A1)", "-Otieno", reversal, msg)) << msg;
  const std::string path = dir_.File("audit.csv");
  ASSERT_TRUE(TReceiptFormatter::ExportReceiptsCsv(db(), path));
  const std::string csv = ReadWholeFile(path);
  EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"http://x\"\")\",\"Cash\","), std::string::npos) << csv;
  // This is the reversal's own row: the person who reversed is in ServedBy, the receipt being
  // undone in Reverses, ReversedBy is empty and the reason comes last.
  EXPECT_NE(csv.find(",\"'-Otieno\",\"CHM-2026-0001\",\"\",\"'@SUM(A1)\"\r\n"), std::string::npos)
      << csv;
  // A comma, a quote and then "=" would be a text cell that starts as a formula, so this catches a
  // column the searches above do not name.
  EXPECT_EQ(csv.find(",\"="), std::string::npos) << csv;
}

TEST_F(ReportFilesTest, EmptyLedgerGivesHeaderOnly) {
  // None of these nested folders is made by the test, so the export has to create them before it
  // can write.
  const std::string path = dir_.File("out/a/b/audit.csv");
  EXPECT_TRUE(TReceiptFormatter::ExportReceiptsCsv(db(), path));
  EXPECT_EQ(ReadWholeFile(path), kHeader);
}

TEST_F(ReportFilesTest, CsvRowsQuoteTextAndPrintPlainNumbers) {
  // The comma must stay inside the quoted cell and the inner quotes must be doubled, or the row
  // would no longer split into its columns.
  int64_t a = AddMember("CHM001", "Otieno, \"Pete\"", 0);
  Issue(a, 0.01, 0, 1);  // a tiny loan so that a repayment part is recorded
  // Both receipts are posted after the clock is set, which is why they share the date and time
  // expected below.
  tandaro::clock::SetNow(2026, 3, 5, 14, 7, 33);
  // The amounts are shares, welfare, loan repayment and fines, in that order. They add up to 12.50
  // + 1000000.00 + 0.01 = 1000012.51, printed without thousands separators because a comma would
  // start a new column.
  Post(a, "CASH", "", 12.5, 1000000, 0.01, 0);
  // The reference is typed in lower case and expected as QK7. This receipt adds no shares, so
  // SharesAfterKES stays at 12.50.
  Post(a, "M-Pesa Paybill", "qk7", 0, 0, 0, 3.33);
  // The comma operator runs the export first and then yields the same path for reading, so the
  // file is complete before it is opened.
  const std::string csv = ReadWholeFile(
      (TReceiptFormatter::ExportReceiptsCsv(db(), dir_.File("audit.csv")), dir_.File("audit.csv")));
  EXPECT_EQ(csv,
            kHeader +
                "\"CHM-2026-0001\",\"2026-03-05 14:07:33\",\"CHM001\",\"Otieno, \"\"Pete\"\"\","
                "\"CASH\",\"\",12.50,1000000.00,0.01,0.00,0.00,1000012.51,12.50,0.00,\"Treasurer\",\"\",\"\",\"\"\r\n"
                "\"CHM-2026-0002\",\"2026-03-05 14:07:33\",\"CHM001\",\"Otieno, \"\"Pete\"\"\","
                "\"M-Pesa Paybill\",\"QK7\",0.00,0.00,0.00,0.00,3.33,3.33,12.50,0.00,\"Treasurer\",\"\",\"\",\"\"\r\n");
}

// A reversed receipt and its reversal carry the same code; the audit file says which undoes
// which, and why, on both rows.
TEST_F(ReportFilesTest, CsvNamesWhatAReversalReversesAndWhy) {
  const int64_t a = AddMember("CHM001", "Achieng", 0);
  Post(a, "M-Pesa Paybill", "QK7ABC1234", 500, 0, 0, 0);
  Post(a, "Cash", "", 100, 0, 0, 0);
  TChamaReceiptRecord reversal;
  std::string msg;
  // The reason holds both a comma and quotes, so it tests quoting on each of the two rows that
  // repeat it. The reversal takes the next free number, CHM-2026-0003.
  ASSERT_TRUE(db().ReverseReceipt("CHM-2026-0001", "Posted to the wrong member, \"twice\"",
                                  "Treasurer", reversal, msg))
      << msg;
  const std::string path = dir_.File("audit.csv");
  ASSERT_TRUE(TReceiptFormatter::ExportReceiptsCsv(db(), path));
  const std::string csv = ReadWholeFile(path);
  // The reason as it must look in the file, with its inner quotes doubled and the outer ones
  // added.
  const char* const why = "\"Posted to the wrong member, \"\"twice\"\"\"";
  // The reversed receipt keeps its original amounts; what changes is that ReversedBy names the
  // reversal and the reason is filled in.
  EXPECT_NE(csv.find("\"QK7ABC1234\",500.00,0.00,0.00,0.00,0.00,500.00,500.00,0.00,\"Treasurer\",\"\","
                     "\"CHM-2026-0003\"," + std::string(why) + "\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\"CHM-2026-0003\""), std::string::npos);
  // On the reversal's row the link points the other way: Reverses holds the first receipt and
  // ReversedBy is empty.
  EXPECT_NE(csv.find(",\"CHM-2026-0001\",\"\"," + std::string(why) + "\r\n"), std::string::npos)
      << csv;
  // The receipt in between must stay untouched. Its share balance is still the 500 + 100 = 600 of
  // the time it was posted, and its last three columns are empty.
  EXPECT_NE(csv.find("\"Cash\",\"\",100.00,0.00,0.00,0.00,0.00,100.00,600.00,0.00,\"Treasurer\",\"\",\"\",\"\"\r\n"),
            std::string::npos)
      << csv;
}

TEST_F(ReportFilesTest, ReportPageIsWrittenWhole) {
  const std::string path = dir_.File("new/folder/report.html");
  EXPECT_TRUE(TReceiptFormatter::SaveReportFile(db(), "loans", path, 0));
  const std::string page = ReadWholeFile(path);
  // Matching at position 0 fixes the beginning of the page, and the check after it fixes the end,
  // so a file that was cut short would fail.
  EXPECT_EQ(page.rfind("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>"
                       "Tandaro Official Report</title><style>body{background:#f1f5f9;margin:24px;"
                       "font-family:system-ui,sans-serif}@media print{body{background:#fff;"
                       "margin:0}.jr-paper{border:none!important}}</style></head><body>"
                       "<div class=\"jr-paper\"",
                       0),
            0u);
  // The closing tags are 20 characters and the line break two more, which gives the 22 taken from
  // the end.
  EXPECT_EQ(page.substr(page.size() - 22), "</div></body></html>\r\n");
}

TEST_F(ReportFilesTest, ExportSetWritesFiveFilesAndReplacesThem) {
  AddMember("CHM001", "Achieng", 100);
  const std::string dir = dir_.File("exports");
  const std::set<std::string> expected = {
      "1_treasurer_signoff.html", "2_agm_dividend_shareout.html", "3_loan_guarantor_schedule.html",
      "4_member_passbook_statement.html", "chama_passbook_audit.csv"};
  // No member has the id 999. The set must still be complete, with an empty passbook, marked
  // PASS-EMPTY, in place of a member's statement.
  auto names = TReceiptFormatter::ExportReportSet(db(), dir, 999);
  // The returned names are compared in order, unlike the folder listing below, which is compared
  // as a set.
  EXPECT_EQ(names, TReceiptFormatter::ExportFileNames());
  EXPECT_EQ(names.front(), "1_treasurer_signoff.html");
  EXPECT_EQ(FilesIn(dir), expected);
  EXPECT_NE(ReadWholeFile(dir + "/4_member_passbook_statement.html").find("PASS-EMPTY"),
            std::string::npos);
  EXPECT_NE(ReadWholeFile(dir + "/2_agm_dividend_shareout.html").find(">CHM001</td>"),
            std::string::npos);

  // Relies on the member added above having the id 1, being the first in a fresh ledger.
  Post(1, "CASH", "", 50, 0, 0, 0);
  // Exports into the same folder again, now for the existing member, so the new contents prove
  // that the old files were overwritten.
  TReceiptFormatter::ExportReportSet(db(), dir, 1);
  EXPECT_EQ(FilesIn(dir), expected);  // replaced in place: no numbering, no leftovers
  EXPECT_NE(ReadWholeFile(dir + "/chama_passbook_audit.csv").find("CHM-2026-0001"),
            std::string::npos);
  EXPECT_NE(ReadWholeFile(dir + "/4_member_passbook_statement.html").find("PSB-CHM001-2026"),
            std::string::npos);
}

TEST_F(ReportFilesTest, FailedWritesThrowAndLeaveNothingBehind) {
  // a folder where the file should go: the rename cannot replace it
  const std::string dir = dir_.File("exports");
  std::filesystem::create_directories(dir + "/audit.csv");
  EXPECT_THROW(TReceiptFormatter::ExportReceiptsCsv(db(), dir + "/audit.csv"), std::exception);
  // The folder in the way is still there and no temporary file lies beside it, so the failed
  // export cleaned up after itself.
  EXPECT_EQ(FilesIn(dir), std::set<std::string>{"audit.csv"});

  // a file where a folder should be
  WriteWholeFile(dir_.File("blocker"), "x");
  // "blocker" is an ordinary file, so the folder needed for r.html cannot be created and the save
  // has to throw instead of returning normally.
  EXPECT_THROW(TReceiptFormatter::SaveReportFile(db(), "summary", dir_.File("blocker/r.html"), 0),
               std::exception);
  // The file that stood in the way must keep its contents after the failure.
  EXPECT_EQ(ReadWholeFile(dir_.File("blocker")), "x");
}

}  // namespace
}  // namespace tandaro::test
