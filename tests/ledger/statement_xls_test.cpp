// The business portal's older export (Excel 97): its layout read from the grid FreeXL gives
// (a "Transactions" row, Withdrawn before Paid In, the account in "Transaction Party Details"),
// the same read from a workbook made by Debian's Excel 97 writer (the fixture
// fixtures/statements/business_older.xls, made by make_business_xls.py), and a file that is no
// workbook refused.
#include "ledger/statement_xls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/statement_reader.h"
#include "ledger/statement_table.h"
#include "platform/paths.h"
#include "tests/support/build_paths.h"

using namespace tandaro::ledger;

namespace {

TEST(StatementXls, TheOlderLayoutIsReadByItsColumnNames) {
  const std::vector<std::vector<std::string>> grid = {
      {"Account Holder:", "UMOJA WOMEN GROUP"},
      {"Transactions"},
      {"Receipt", "Date", "Details", "Status", "Withdrawn", "Paid In", "Balance",
       "Balance Confirmed", "Transaction Type", "Other Party Info", "Transaction Party Details"},
      {"KX12AB34CD", "2016-03-04 10:11:12", "Pay Bill from 0722926212 - CYNTHIA OMONDI",
       "Completed", "", "1500", "9500", "true", "Pay Bill", "0722926212 - CYNTHIA OMONDI",
       "CHM 004"},
      {"KX12AB34CE", "2016-03-04 10:20:00", "Business Pay Bill Charge", "Completed", "-30", "",
       "9470", "true", "Pay Bill Charge", "", ""},
  };
  const TStatementTable table = ReadStatementTable(grid);
  ASSERT_EQ(table.error, "");
  // An assertion, not an expectation, because the checks below index rows 0 and 1.
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].line, 4);
  EXPECT_EQ(table.rows[0].completedOn, "2016-03-04");
  EXPECT_EQ(table.rows[0].paidIn, 1500.0);
  EXPECT_EQ(table.rows[0].withdrawn, 0.0);
  // The local number 0722926212 comes back in its international form: the leading 0 gives way to
  // 254. Number and name share one cell, "0722926212 - CYNTHIA OMONDI", and are split into two
  // fields.
  EXPECT_EQ(table.rows[0].payerPhone, "254722926212");
  EXPECT_EQ(table.rows[0].payerName, "CYNTHIA OMONDI");
  EXPECT_EQ(table.rows[0].accountRef, "CHM 004");
  EXPECT_EQ(table.rows[1].paidIn, 0.0);
  // The sheet writes the charge as "-30", and the row holds the amount taken out as a positive 30.
  // The empty Paid In cell beside it reads as 0.
  EXPECT_EQ(table.rows[1].withdrawn, 30.0);
}

TEST(StatementXls, AWorkbookOfTheOlderExportIsReadRowByRow) {
  const std::string content =
      tandaro::paths::ReadWholeFile(tandaro::test::SourceDir() +
                                    "/tests/ledger/fixtures/statements/business_older.xls")
          .value_or("");
  // A fixture that is absent or unreadable becomes an empty string above and stops the test here,
  // instead of showing up later as a parsing error.
  ASSERT_FALSE(content.empty());
  const TStatementTable table = ReadStatementFile(content, "");
  ASSERT_EQ(table.error, "");
  struct Expected {
    // The row's number in the sheet, counted from 1. This fixture's data starts at row 7, so a
    // change to the rows above it moves each of these numbers.
    int64_t line;
    const char* receiptNo;
    const char* completionTime;
    const char* status;
    double paidIn, withdrawn;
    const char* payerPhone;
    const char* payerName;
    const char* accountRef;
  };
  // The third row's time is an Excel date cell and its amount text with a thousands comma.
  const Expected expected[] = {
      {7, "KX12AB34CD", "2016-03-04 10:11:12", "Completed", 1500, 0, "254722926212",
       "CYNTHIA OMONDI", "CHM 004"},
      {8, "KX12AB34CE", "2016-03-04 10:20:00", "Completed", 0, 30, "", "", ""},
      {9, "KX12AB34CF", "2016-03-05 08:30:00", "Completed", 1250, 0, "254711000111",
       "PETER MWANGI", "chm005"},
      {10, "KX12AB34CG", "2016-03-05 09:00:00", "Failed", 200, 0, "254711000222", "ANN NJERI",
       ""},
  };
  // The loop indexes both lists with one counter, so unequal lengths must end the test first. The
  // failed payment in row 10 counts too: the reader returns it with its status and its 200, and
  // leaves judging the status to the caller.
  ASSERT_EQ(table.rows.size(), std::size(expected));
  for (size_t i = 0; i < table.rows.size(); ++i) {
    const TStatementRow& row = table.rows[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.receiptNo);
    EXPECT_EQ(row.line, e.line);
    EXPECT_EQ(row.receiptNo, e.receiptNo);
    EXPECT_EQ(row.completionTime, e.completionTime);
    EXPECT_EQ(row.status, e.status);
    EXPECT_EQ(row.paidIn, e.paidIn);
    EXPECT_EQ(row.withdrawn, e.withdrawn);
    EXPECT_EQ(row.payerPhone, e.payerPhone);
    EXPECT_EQ(row.payerName, e.payerName);
    // References come back as the sheet spells them, "CHM 004" and "chm005" alike, with neither
    // case nor spacing evened out.
    EXPECT_EQ(row.accountRef, e.accountRef);
  }
}

TEST(StatementXls, AFileThatIsNoWorkbookIsRefused) {
  const std::string signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // Both inputs open with the signature, one with nothing behind it and one followed by 4,096 zero
  // bytes. The signature alone must not be enough for a file to be accepted.
  for (const std::string& content : {signature, signature + std::string(4096, '\0')}) {
    EXPECT_EQ(ReadStatementFile(content, "").error,
              "This Excel 97 workbook (.xls) cannot be read: it is damaged or not a workbook.");
    std::vector<std::vector<std::string>> grid;
    std::string error;
    EXPECT_FALSE(XlsGrid(content, grid, error));
    // A refused file must leave no cells behind that a caller could take for a short statement.
    EXPECT_TRUE(grid.empty());
  }
}

}  // namespace
