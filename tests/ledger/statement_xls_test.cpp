// The business portal's older export (Excel 97): its layout read from the grid FreeXL gives
// (a "Transactions" row, Withdrawn before Paid In, the account in "Transaction Party Details"),
// and a file that is no workbook refused.
#include "ledger/statement_xls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/statement_reader.h"
#include "ledger/statement_table.h"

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
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].line, 4);
  EXPECT_EQ(table.rows[0].completedOn, "2016-03-04");
  EXPECT_EQ(table.rows[0].paidIn, 1500.0);
  EXPECT_EQ(table.rows[0].withdrawn, 0.0);
  EXPECT_EQ(table.rows[0].payerPhone, "254722926212");
  EXPECT_EQ(table.rows[0].payerName, "CYNTHIA OMONDI");
  EXPECT_EQ(table.rows[0].accountRef, "CHM 004");
  EXPECT_EQ(table.rows[1].paidIn, 0.0);
  EXPECT_EQ(table.rows[1].withdrawn, 30.0);
}

TEST(StatementXls, AFileThatIsNoWorkbookIsRefused) {
  const std::string signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  for (const std::string& content : {signature, signature + std::string(4096, '\0')}) {
    EXPECT_EQ(ReadStatementFile(content, "").error,
              "This Excel 97 workbook (.xls) cannot be read: it is damaged or not a workbook.");
    std::vector<std::vector<std::string>> grid;
    std::string error;
    EXPECT_FALSE(XlsGrid(content, grid, error));
    EXPECT_TRUE(grid.empty());
  }
}

}  // namespace
