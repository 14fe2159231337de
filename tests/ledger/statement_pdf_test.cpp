// Reading the personal statement PDF: the detailed statement's rows, wrapped cells joined and
// the heading of every page read once, a protected copy opened only with its password, and a
// damaged file refused. The fixtures are made by fixtures/statements/make_personal_pdf.py.
#include "ledger/statement_pdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/statement_reader.h"
#include "platform/paths.h"
#include "tests/support/build_paths.h"

using namespace tandaro::ledger;

namespace {

// A fixture that cannot be read comes back as an empty string, so the caller sees a failed
// comparison or has to check for it.
std::string Fixture(const std::string& name) {
  return tandaro::paths::ReadWholeFile(tandaro::test::SourceDir() +
                                       "/tests/ledger/fixtures/statements/" + name)
      .value_or("");
}

// What one transaction must read as. The line counts rows of the joined table with the heading as
// 1, so the first transaction is 2, and the heading repeated on the second page takes no number.
struct ExpectedRow {
  int64_t line;
  const char* receiptNo;
  const char* completionTime;
  const char* details;
  const char* status;
  double paidIn, withdrawn;
  const char* payerPhone;
  const char* payerName;
};

// The fixture's five transactions over two pages, each wrapped over two lines.
const std::vector<ExpectedRow> kRows = {
    {2, "SP1ABC0001", "2026-12-05 14:03:11", "Funds received from 2547******78 - GRACE WAIRIMU",
     "Completed", 1250, 0, "2547******78", "GRACE WAIRIMU"},
    {3, "SP1ABC0002", "2026-12-06 09:00:00", "Customer Transfer to 2547******00 - CORNER SHOP",
     "Completed", 0, 500, "", ""},
    {4, "SP1ABC0003", "2026-12-06 10:00:00", "Funds received from 2547******00 - MARY ATIENO",
     "Completed", 800, 0, "2547******00", "MARY ATIENO"},
    {5, "SP1ABC0004", "2026-12-07 08:00:00", "Funds received from 2547******11 - JANE STRANGER",
     "Failed", 100, 0, "2547******11", "JANE STRANGER"},
    {6, "SP1ABC0005", "2026-12-07 09:30:00", "Funds received from 2547******11 - JANE STRANGER",
     "Completed", 300, 0, "2547******11", "JANE STRANGER"},
};

// Shared by the open and the protected copy, which must give the same rows. The size is asserted
// before the loop because the rows are indexed by the expected count. A failed assertion leaves
// only this helper, not the test that called it.
void ExpectFixtureRows(const TStatementTable& table) {
  ASSERT_EQ(table.error, "");
  ASSERT_EQ(table.rows.size(), kRows.size());
  for (size_t i = 0; i < kRows.size(); ++i) {
    SCOPED_TRACE(kRows[i].receiptNo);
    const TStatementRow& row = table.rows[i];
    EXPECT_EQ(row.line, kRows[i].line);
    EXPECT_EQ(row.receiptNo, kRows[i].receiptNo);
    EXPECT_EQ(row.completionTime, kRows[i].completionTime);
    EXPECT_EQ(row.details, kRows[i].details);
    EXPECT_EQ(row.status, kRows[i].status);
    // Exact comparison is fine here: the fixture's amounts are whole numbers, which a double holds
    // exactly.
    EXPECT_EQ(row.paidIn, kRows[i].paidIn);
    EXPECT_EQ(row.withdrawn, kRows[i].withdrawn);
    // Only money received names a payer. The transfer to the corner shop keeps its phone and name
    // in the details and leaves both of these empty.
    EXPECT_EQ(row.payerPhone, kRows[i].payerPhone);
    EXPECT_EQ(row.payerName, kRows[i].payerName);
    // This holds for the failed transaction too: its status is read like the others, and a problem
    // is kept for cells that cannot be read.
    EXPECT_EQ(row.problem, "");
  }
}

TEST(StatementPdf, TheDetailedStatementsRowsWrappedAndOverPages) {
  ExpectFixtureRows(ReadStatementFile(Fixture("personal_statement.pdf"), ""));
}

TEST(StatementPdf, AProtectedCopyOpensOnlyWithItsPassword) {
  const std::string locked = Fixture("personal_statement_locked.pdf");
  // Stops here if the fixture is missing, so that the messages below are not compared for an empty
  // file.
  ASSERT_FALSE(locked.empty());
  ExpectFixtureRows(ReadStatementFile(locked, "12345678"));
  // No password and a wrong password give different messages, so the treasurer knows whether to
  // enter one or to correct it.
  EXPECT_EQ(ReadStatementFile(locked, "").error,
            "This statement is protected by a password. Enter the password (for a statement sent "
            "by e-mail, the account holder's ID number) and try again.");
  EXPECT_EQ(ReadStatementFile(locked, "87654321").error,
            "The password does not open this statement. Check it and try again.");
}

TEST(StatementPdf, DamagedOrForeignPdfsAreRefused) {
  const std::string pdf = Fixture("personal_statement.pdf");
  // Half the file still begins like a PDF but has lost its end. The second case has the opening
  // line and nothing after it. Both must give the message, not an empty table.
  EXPECT_EQ(ReadStatementFile(pdf.substr(0, pdf.size() / 2), "").error,
            "This PDF cannot be read: it is damaged or incomplete.");
  EXPECT_EQ(ReadStatementFile("%PDF-1.4\n", "").error,
            "This PDF cannot be read: it is damaged or incomplete.");
}

// What the layout text may hold besides the table: notes and page numbers are no rows' text,
// and a heading repeated on a new page with its columns moved is read with its own positions.
TEST(StatementPdf, LayoutTextOutsideTheTableIsLeftOut) {
  // A cell belongs to the heading it stands under. In the first row the second 10.00 stands under
  // Balance, so Withdrawn stays blank. The form feed starts a page whose columns are shifted and
  // whose Details column is wider. The last line is indented like a wrapped cell, but the note
  // before it has ended the row, so it must not be joined.
  const std::string text =
      "SUMMARY Paid In\n"
      "Receipt No.  Completion Time      Details              Transaction Status  Paid In  "
      "Withdrawn  Balance\n"
      "AB12CD34EF   2026-12-01 08:00:00  Funds received from  Completed           10.00             "
      "10.00\n"
      "                                  0712345678 - A B\n"
      "Page 1 of 2\n"
      "\f  Receipt No.  Completion Time      Details                   Transaction Status  "
      "Paid In  Withdrawn  Balance\n"
      "  GH56IJ78KL   2026-12-02 08:00:00  Funds received from X Y   Completed         1,000.00"
      "       0.00  1,010.00\n"
      "Note: figures in KES\n"
      "                                  more text after the note\n";
  // The heading appears once, although the text has it on both pages. The last column is not in
  // the text: it is what follows "Funds received from" in the joined details, with or without a
  // phone before the name.
  const std::vector<std::vector<std::string>> expected = {
      {"Receipt No.", "Completion Time", "Details", "Transaction Status", "Paid In", "Withdrawn",
       "Balance", "Other Party Info"},
      {"AB12CD34EF", "2026-12-01 08:00:00", "Funds received from 0712345678 - A B", "Completed",
       "10.00", "", "10.00", "0712345678 - A B"},
      {"GH56IJ78KL", "2026-12-02 08:00:00", "Funds received from X Y", "Completed", "1,000.00",
       "0.00", "1,010.00", "X Y"},
  };
  EXPECT_EQ(LayoutTextGrid(text), expected);
}

}  // namespace
