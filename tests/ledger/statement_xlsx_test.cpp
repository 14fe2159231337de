// Reading a business portal statement saved as an Excel workbook: the first sheet's cells into
// the statement's rows (shared strings, inline strings, numbers, dates kept as serial numbers),
// and workbooks that are damaged or expand too far refused before they cost the program memory.
#include "ledger/statement_xlsx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/statement_reader.h"
#include "tests/support/workbook_file.h"

using namespace tandaro::ledger;
using tandaro::test::WorkbookOf;
using tandaro::test::ZipOf;

namespace {

std::string Shared(int index) {
  return "<x:c t=\"s\"><x:v>" + std::to_string(index) + "</x:v></x:c>";
}
std::string Inline(const std::string& text) {
  return "<x:c t=\"inlineStr\"><x:is><x:t>" + text + "</x:t></x:is></x:c>";
}
std::string Number(const std::string& value, int style = 0) {
  return "<x:c s=\"" + std::to_string(style) + "\"><x:v>" + value + "</x:v></x:c>";
}

// The portal's columns as shared strings 0-12, then the texts the rows use.
const std::vector<std::string> kShared = {
    "Receipt No.", "Completion Time", "Initiation Time", "Details", "Transaction Status",
    "Paid In", "Withdrawn", "Balance", "Balance Confirmed", "Reason Type", "Other Party Info",
    "Linked Transaction ID", "A/C No.", "Organization Name:", "Completed", "Pay Bill",
    "254712***678 - GRACE WAIRIMU", "Pay Bill Charge"};

std::string PortalWorkbook() {
  std::string header = "<x:row r=\"3\">";
  for (int i = 0; i <= 12; ++i) header += Shared(i);
  header += "</x:row>";
  return WorkbookOf(
      "<x:row r=\"1\">" + Shared(13) + Inline("UMOJA WOMEN GROUP") + "</x:row>" + header +
          // Cells placed by their references, a date stored as a serial number.
          "<x:row r=\"4\"><x:c r=\"A4\" t=\"inlineStr\"><x:is><x:t>sx1</x:t></x:is></x:c>"
          "<x:c r=\"B4\" s=\"1\"><x:v>46361.585543981484</x:v></x:c>"
          "<x:c r=\"D4\" t=\"s\"><x:v>15</x:v></x:c><x:c r=\"E4\" t=\"s\"><x:v>14</x:v></x:c>"
          "<x:c r=\"F4\" s=\"2\"><x:v>1250</x:v></x:c>"
          "<x:c r=\"K4\" t=\"s\"><x:v>16</x:v></x:c>"
          "<x:c r=\"M4\" t=\"inlineStr\"><x:is><x:t>chm 001</x:t></x:is></x:c></x:row>"
          // Cells in order without references; the date written as text, day first.
          "<x:row r=\"6\">" + Inline("SX2") + Inline("06-12-2026 09:00:00") + Inline("") +
          Shared(17) + Shared(14) + Inline("") + Number("-12.5", 2) + "</x:row>",
      kShared);
}

TEST(StatementXlsx, TheFirstSheetsCellsBecomeTheStatementsRows) {
  const TStatementTable table = ReadStatementFile(PortalWorkbook(), "");
  ASSERT_EQ(table.error, "");
  ASSERT_EQ(table.rows.size(), 2u);
  const TStatementRow& pay = table.rows[0];
  EXPECT_EQ(pay.line, 4);
  EXPECT_EQ(pay.receiptNo, "SX1");
  EXPECT_EQ(pay.completionTime, "2026-12-05 14:03:11");
  EXPECT_EQ(pay.completedOn, "2026-12-05");
  EXPECT_EQ(pay.status, "Completed");
  EXPECT_EQ(pay.paidIn, 1250.0);
  EXPECT_EQ(pay.payerPhone, "254712***678");
  EXPECT_EQ(pay.payerName, "GRACE WAIRIMU");
  EXPECT_EQ(pay.accountRef, "chm 001");
  EXPECT_EQ(pay.problem, "");
  const TStatementRow& charge = table.rows[1];
  EXPECT_EQ(charge.line, 6);
  EXPECT_EQ(charge.receiptNo, "SX2");
  EXPECT_EQ(charge.completedOn, "2026-12-06");
  EXPECT_EQ(charge.details, "Pay Bill Charge");
  EXPECT_EQ(charge.withdrawn, 12.5);
}

TEST(StatementXlsx, SerialDatesToTheSecond) {
  const struct {
    double serial;
    const char* text;
  } cases[] = {
      {1, "1899-12-31 00:00:00"},
      {61, "1900-03-01 00:00:00"},
      {36526.5, "2000-01-01 12:00:00"},
      {46361.585543981484, "2026-12-05 14:03:11"},
      {46387.99998, "2026-12-31 23:59:58"},
      {46387.9999999, "2027-01-01 00:00:00"},  // rounded to the second, into the next day
  };
  for (const auto& c : cases) EXPECT_EQ(ExcelSerialTime(c.serial), c.text) << c.serial;
}

TEST(StatementXlsx, DamagedAndExpandingWorkbooksAreRefused) {
  const std::string tooLarge =
      "This Excel workbook expands to more than 100 MB, too large for a statement: it is refused.";
  const std::string damaged = "This Excel workbook cannot be read: it is damaged or not a workbook.";
  const std::string workbook = PortalWorkbook();
  // 101 MB of blanks deflate to about 100 KB.
  const std::string bomb =
      ZipOf({{"xl/worksheets/sheet1.xml", std::string(kMaxWorkbookBytes + 1024 * 1024, ' ')}});
  // The same archive claiming its part is 1 KB: the central directory and the local header both
  // rewritten, so only counting the bytes actually inflated can stop it.
  std::string liar = bomb;
  for (const auto& [signature, sizeAt] :
       {std::pair<std::string, size_t>{"PK\x01\x02", 24}, {"PK\x03\x04", 22}}) {
    const size_t at = liar.find(signature);
    ASSERT_NE(at, std::string::npos);
    liar.replace(at + sizeAt, 4, std::string("\x00\x04\x00\x00", 4));
  }
  const struct {
    const char* name;
    std::string content;
    std::string error;
  } cases[] = {
      {"cut short", workbook.substr(0, workbook.size() / 2), damaged},
      {"no zip behind the signature", std::string("PK\x03\x04", 4) + std::string(200, 'x'),
       damaged},
      {"parts declared beyond the limit", bomb, tooLarge},
      {"sizes understated", liar, tooLarge},
      {"not XML", ZipOf({{"xl/worksheets/sheet1.xml", "<row><c>"}}), damaged},
      {"no worksheet", ZipOf({{"docProps/app.xml", "<Properties/>"}}),
       "This Excel workbook has no worksheet."},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> grid;
    std::string error;
    EXPECT_FALSE(XlsxGrid(c.content, grid, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

}  // namespace
