// Reading a business portal statement and judging each row against the register: the columns
// found by their names after the statement's description lines, masked phones, and the matching
// rules in their order, never guessing between two members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/statement_file.h"
#include "ledger/statement_preview.h"
#include "ledger/statement_table.h"
#include "tests/ledger/ledger_fixture.h"

using namespace tandaro::ledger;

namespace {

// A portal export as the treasurer downloads it: description lines, the column names, a
// payment, its charge, a withdrawal, a failed payment, the column names repeated, a row with a
// day-first date, and a blank line.
constexpr const char* kPortalCsv =
    "\xEF\xBB\xBFOrganization Name:,UMOJA WOMEN GROUP\r\n"
    "Short Code:,600123\r\n"
    "Time Period:,01-12-2026 - 15-12-2026\r\n"
    "Opening Balance:,\"12,000.00\"\r\n"
    "\r\n"
    "Receipt No.,Completion Time,Initiation Time,Details,Transaction Status,Paid In,Withdrawn,"
    "Balance,Balance Confirmed,Reason Type,Other Party Info,Linked Transaction ID,A/C No.\r\n"
    "sl51abc123,2026-12-05 14:03:11,2026-12-05 14:03:10,Pay Bill from 254712***678 - GRACE "
    "WAIRIMU Acc. chm 001,Completed,\"1,250.00\",,\"13,250.00\",true,Pay Bill,254712***678 - "
    "GRACE WAIRIMU,,chm 001\r\n"
    "SL51ABC123,2026-12-05 14:03:11,,Pay Bill Charge,Completed,,-12.00,\"13,238.00\",true,Pay "
    "Bill Charge,,,\r\n"
    "SL61DEF456,2026-12-06 09:00:00,,Business Payment to 254799***111,Completed,,\"-2,000.00\","
    "\"11,238.00\",true,Business Payment,254799***111 - JOHN OTIENO,,\r\n"
    "SL71GHI789,2026-12-07 10:00:00,,Pay Bill from 254722***333,Failed,500.00,,,false,Pay "
    "Bill,254722***333 - MARY ATIENO,,M9\r\n"
    "Receipt No.,Completion Time,Initiation Time,Details,Transaction Status,Paid In,Withdrawn,"
    "Balance,Balance Confirmed,Reason Type,Other Party Info,Linked Transaction ID,A/C No.\r\n"
    "SL81JKL012,08-12-2026 08:15:00,,Pay Bill,Completed,300.50,,,true,Pay Bill,0722926212 - "
    "CYNTHIA OMONDI,,\r\n"
    "\r\n";

// Five rows remain of the export: the payment, its charge, the withdrawal, the failed payment and
// the day-first one. The repeated column names and the blank line give none.
TEST(StatementTable, ThePortalExportIsReadByItsColumnNames) {
  const TStatementTable table = ReadStatementTable(CsvGrid(kPortalCsv));
  ASSERT_EQ(table.error, "");
  ASSERT_EQ(table.rows.size(), 5u);
  const TStatementRow& paid = table.rows[0];
  // Lines are counted as in the file, so that the treasurer can find them: four description lines,
  // a blank one and the column names come before this row.
  EXPECT_EQ(paid.line, 7);
  // The file has this code in small letters. Codes are raised to capitals so that the same receipt
  // is recognised however it was typed.
  EXPECT_EQ(paid.receiptNo, "SL51ABC123");
  EXPECT_EQ(paid.completedOn, "2026-12-05");
  EXPECT_EQ(paid.status, "Completed");
  EXPECT_EQ(paid.paidIn, 1250.0);
  EXPECT_EQ(paid.payerPhone, "254712***678");
  EXPECT_EQ(paid.payerName, "GRACE WAIRIMU");
  // The reference stays as the payer wrote it; case and spaces are only ignored when the row is
  // judged.
  EXPECT_EQ(paid.accountRef, "chm 001");
  // The export writes money out as -12.00, but the row holds the amount without its sign.
  EXPECT_EQ(table.rows[1].withdrawn, 12.0);
  EXPECT_EQ(table.rows[2].withdrawn, 2000.0);
  const TStatementRow& dayFirst = table.rows[4];
  EXPECT_EQ(dayFirst.line, 12);
  // 08-12-2026 is read as 8 December, not 12 August.
  EXPECT_EQ(dayFirst.completedOn, "2026-12-08");
  EXPECT_EQ(dayFirst.paidIn, 300.5);
  // A whole local number is brought to the international form: the leading 0 of 0722926212 becomes
  // 254.
  EXPECT_EQ(dayFirst.payerPhone, "254722926212");
  for (const TStatementRow& row : table.rows) EXPECT_EQ(row.problem, "") << row.line;
}

// A missing column refuses the whole table, while a cell that cannot be read only marks its row,
// which stays in the table with the reason.
TEST(StatementTable, WhatCannotBeReadIsSaid) {
  const std::string header = "Receipt No.,Completion Time,Paid In,Withdrawn,Other Party Info\n";
  struct Case {
    std::string csv;
    std::string error;    // of the table
    std::string problem;  // of its one row
  };
  // The second case has names close to those wanted, but "ReceiptNo" is not "Receipt No.", so no
  // heading is found at all. In the rows, 31-02-2026 has the form of a date but is no day of the
  // calendar, 5.001 is a number but finer than a cent, and "nan" is refused although number
  // parsers commonly accept it.
  const std::vector<Case> cases = {
      {"Receipt No.,Completion Time,Paid In,Other Party Info\nA1,2026-12-01,5,X\n",
       "The statement has no \"Withdrawn\" column.", ""},
      {"Organization Name:,X\nReceiptNo,CompletionTime,PaidInKES\n",
       "The file has no row of column names with \"Receipt No.\" and \"Paid In\".", ""},
      {header + ",2026-12-01,5,,X\n", "", "It has no receipt number."},
      {header + "A1,yesterday,5,,X\n", "", "The completion time \"yesterday\" is not a date."},
      {header + "A1,31-02-2026,5,,X\n", "", "The completion time \"31-02-2026\" is not a date."},
      {header + "A1,2026-12-01,five,,X\n", "", "The amount \"five\" is not a number."},
      {header + "A1,2026-12-01,5.001,,X\n", "", "The amount 5.001 has more than 2 decimal places."},
      {header + "A1,2026-12-01,5,nan,X\n", "", "The amount \"nan\" is not a number."},
      {header + "A1,2026-12-01\n", "", ""},  // a short row: the missing cells are blank
  };
  for (const Case& c : cases) {
    const TStatementTable table = ReadStatementTable(CsvGrid(c.csv));
    EXPECT_EQ(table.error, c.error) << c.csv;
    // A refused table has no rows worth checking, and the assertion below would fail on it.
    if (!c.error.empty()) continue;
    ASSERT_EQ(table.rows.size(), 1u) << c.csv;
    EXPECT_EQ(table.rows[0].problem, c.problem) << c.csv;
  }
}

// The text is cut at its first " - " only, so "UMOJA SACCO - BRANCH" stays one name. Without a
// separator the whole text is the name. A masked phone keeps its stars, a whole local one gets the
// 254 form, and a short number such as 600123 is kept as it stands.
TEST(StatementTable, TheOtherPartyGivesThePhoneAsShownAndTheName) {
  struct Case {
    const char* text;
    const char* phone;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{
           {"254712***678 - GRACE WAIRIMU", "254712***678", "GRACE WAIRIMU"},
           {"0722926212 - CYNTHIA OMONDI", "254722926212", "CYNTHIA OMONDI"},
           {"2547******78 - JOHN DOE", "2547******78", "JOHN DOE"},
           {"GRACE WAIRIMU", "", "GRACE WAIRIMU"},
           {"600123 - UMOJA SACCO - BRANCH", "600123", "UMOJA SACCO - BRANCH"},
           {"", "", ""},
       }) {
    std::string phone, name;
    SplitOtherParty(c.text, phone, name);
    EXPECT_EQ(phone, c.phone) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
  }
}

// Only the content is passed in, so a wrong file extension cannot mislead it. A template is known
// by its heading or, when that was left out, by the shape of its first row; plain text that merely
// contains a comma is neither kind of CSV.
TEST(StatementFile, TheKindComesFromTheContent) {
  struct Case {
    std::string content;
    TStatementFileKind kind;
  };
  // The two Excel samples are built with their length because they contain zero bytes; made from
  // the bare literal, the string would end at the first one.
  for (const Case& c : std::vector<Case>{
           {kPortalCsv, TStatementFileKind::kPortalCsv},
           {"ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference,PaidInKES\r\n",
            TStatementFileKind::kTemplateCsv},
           {"QAB1,2026-12-01,0712345678,Grace,CHM001,500\n", TStatementFileKind::kTemplateCsv},
           {"%PDF-1.7\n", TStatementFileKind::kPdf},
           {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), TStatementFileKind::kExcel97},
           {std::string("PK\x03\x04\x14\0", 6), TStatementFileKind::kExcelXml},
           {"Dear treasurer,\nhere is the list\n", TStatementFileKind::kOther},
       })
    EXPECT_EQ(StatementFileKind(c.content), c.kind) << c.content.substr(0, 20);
}

TEST(StatementFile, ALineSavedInTheWindowsCodePageIsReadAsIt) {
  // E9 followed by a plain letter is not valid UTF-8, so the line is taken as the Windows code
  // page, where 93 and 94 are curly quotes. These are text, not CSV quoting, and stay in the cell.
  // The literal is split before the last "e" because that letter would otherwise be read as part
  // of the hex escape.
  const auto grid = CsvGrid("Ren\xE9""e,\x93quoted\x94\n");
  ASSERT_EQ(grid.size(), 1u);
  EXPECT_EQ(grid[0], (std::vector<std::string>{"Ren\xC3\xA9""e", "\xE2\x80\x9Cquoted\xE2\x80\x9D"}));
}

// Adds to the ledger fixture a builder for rows as the statement reader would deliver them.
class StatementPreviewTest : public tandaro::test::LedgerTest {
 protected:
  // Gives a completed payment of 500 with no details and no problem, so that only the reference,
  // the phone and the name decide the verdict. A test that needs another kind of row changes the
  // one returned.
  TStatementRow Paid(const std::string& code, const std::string& account,
                     const std::string& phone, const std::string& name) {
    TStatementRow row;
    row.line = 7;
    row.receiptNo = code;
    row.completedOn = "2026-03-01";
    row.status = "Completed";
    row.paidIn = 500;
    row.accountRef = account;
    row.payerPhone = phone;
    row.payerName = name;
    return row;
  }
};

// The rules are tried in turn: the reference, then the phone, then the name alone. A rule that
// finds nobody passes the row on, and one that leaves two members offers both instead of choosing.
TEST_F(StatementPreviewTest, EachRuleInItsOrderAndNeverAGuessBetweenTwo) {
  // The phones are chosen to collide once masked. Grace is 254712345678 and John 254712999678, so
  // both fit 254712***678. The two Marys end in 111333, so both fit 2547****1333, and the name of
  // the first is the beginning of the other's.
  AddMember("CHM001", "Grace Wairimu Njoroge", 0, "0712345678");
  AddMember("CHM002", "John Kamau", 0, "0712999678");
  AddMember("CHM003", "Mary Atieno", 0, "0722111333");
  AddMember("CHM004", "Mary Atieno Odhiambo", 0, "0733111333");
  AddMember("CHM005", "Peter Otieno", 0, "0744555666");
  AddMember("CHM006", "Ruth Wanjiku", 0, "0755000111");
  std::string msg;
  // The departure has to come before the dump below, or it would look like something the preview
  // wrote.
  ASSERT_TRUE(db().MemberLeave("CHM006", "Moved to Mombasa", "", "", msg)) << msg;
  const std::string before = Dump();

  struct Case {
    TStatementRow row;
    TRowVerdict verdict;
    std::vector<std::string> members;  // the member numbers matched or offered
  };
  // In B3 the reference "Grace" is no member number, so the phone and name decide. In C2 the phone
  // fits nobody and the name alone is used. In C3 the first Mary's full name equals the text, yet
  // she is not preferred, because the other's name fits it too. C4 shows that a single word is not
  // enough. The signs in D2 are wildcards in an SQL LIKE pattern and must not match every name.
  const std::vector<Case> cases = {
      // 1. The account reference, whatever its case, spaces, "#" or "-LOAN".
      {Paid("A1", "chm 001", "", ""), TRowVerdict::kMatched, {"CHM001"}},
      {Paid("A2", "#CHM002-loan", "", ""), TRowVerdict::kMatched, {"CHM002"}},
      // ... before a phone that would say another member.
      {Paid("A3", "CHM003", "254712345678", "GRACE WAIRIMU"), TRowVerdict::kMatched, {"CHM003"}},
      // 2. The masked phone with the name: two members share 254712***678, the name decides.
      {Paid("B1", "", "254712***678", "GRACE WAIRIMU"), TRowVerdict::kMatched, {"CHM001"}},
      {Paid("B2", "", "254712***678", "JOHN KAMAU"), TRowVerdict::kMatched, {"CHM002"}},
      {Paid("B3", "Grace", "2547******78", "JOHN KAMAU"), TRowVerdict::kMatched, {"CHM002"}},
      // A phone shown whole is the member's own.
      {Paid("B4", "", "254744555666", "SOMEONE ELSE"), TRowVerdict::kMatched, {"CHM005"}},
      // A phone whose last digits are the hidden ones.
      {Paid("B6", "", "2547123456**", "GRACE WAIRIMU"), TRowVerdict::kMatched, {"CHM001"}},
      // Two members fit the visible digits and the name: the treasurer chooses.
      {Paid("B5", "", "2547****1333", "MARY ATIENO"), TRowVerdict::kAmbiguous, {"CHM003", "CHM004"}},
      // 3. The name alone, only when it fits one member.
      {Paid("C1", "", "", "PETER OTIENO"), TRowVerdict::kMatched, {"CHM005"}},
      {Paid("C2", "", "254700***000", "peter otieno"), TRowVerdict::kMatched, {"CHM005"}},
      {Paid("C3", "", "", "MARY ATIENO"), TRowVerdict::kAmbiguous, {"CHM003", "CHM004"}},
      {Paid("C4", "", "", "MARY"), TRowVerdict::kUnmatched, {}},
      // Nobody's payment.
      {Paid("D1", "CHM999", "254711***000", "JANE STRANGER"), TRowVerdict::kUnmatched, {}},
      {Paid("D2", "", "", "100% _SURE_"), TRowVerdict::kUnmatched, {}},
      // A member who has left is matched by nothing: the payment is parked.
      {Paid("D3", "CHM006", "254755000111", "RUTH WANJIKU"), TRowVerdict::kUnmatched, {}},
  };
  for (const Case& c : cases) {
    const TStatementVerdict v = db().JudgeStatementRow(c.row);
    // Comparing the names of the verdicts lets a failure print words instead of bare enum values.
    EXPECT_EQ(VerdictName(v.verdict), std::string(VerdictName(c.verdict))) << c.row.receiptNo;
    std::vector<std::string> numbers;
    for (const TMemberCandidate& m : v.members) numbers.push_back(m.memberNo);
    // The order counts as well: the two Marys are expected by member number.
    EXPECT_EQ(numbers, c.members) << c.row.receiptNo << ": " << v.why;
  }
  EXPECT_EQ(Dump(), before) << "a preview writes nothing";
}

// Every row here carries the reference CHM001, which would match Grace. The verdicts therefore
// show that these checks come before the matching rules.
TEST_F(StatementPreviewTest, RowsThatAreNoMemberPaymentOrAreRecordedAreSaidSo) {
  const int64_t grace = AddMember("CHM001", "Grace Wairimu", 0, "0712345678");
  TChamaReceiptRecord receipt;
  std::string msg;
  // Recorded before any row is judged, so that the last case meets a receipt code already in the
  // register.
  ASSERT_TRUE(db().PostReceipt(grace, "M-Pesa Paybill", "SL51ABC123", 500, 0, 0, 0, "", receipt, msg))
      << msg;

  TStatementRow failed = Paid("X1", "CHM001", "", "");
  failed.status = "Failed";
  TStatementRow out = Paid("X2", "CHM001", "", "");
  // The builder's 500 has to be cleared, so that the row is purely money out.
  out.paidIn = 0;
  out.withdrawn = 2000;
  TStatementRow charge = Paid("X3", "CHM001", "", "");
  // The row still has 500 paid in and is completed, so only its details tell that it is a charge.
  charge.details = "Pay Bill Charge";
  TStatementRow unreadable = Paid("X4", "CHM001", "", "");
  // The reader's message is passed on unchanged as the reason, so the treasurer sees which cell
  // was wrong.
  unreadable.problem = "The amount \"five\" is not a number.";
  struct Case {
    TStatementRow row;
    TRowVerdict verdict;
    std::string why;
  };
  for (const Case& c : std::vector<Case>{
           {failed, TRowVerdict::kNotMemberPayment, "The transaction is Failed, not completed."},
           {out, TRowVerdict::kNotMemberPayment, "Money out, not a payment received."},
           {charge, TRowVerdict::kNotMemberPayment, "A charge, not a payment received."},
           {unreadable, TRowVerdict::kUnreadable, "The amount \"five\" is not a number."},
           {Paid("SL51ABC123", "CHM001", "", ""), TRowVerdict::kAlreadyImported,
            "The receipt SL51ABC123 is recorded already."},
       }) {
    const TStatementVerdict v = db().JudgeStatementRow(c.row);
    EXPECT_EQ(VerdictName(v.verdict), std::string(VerdictName(c.verdict))) << c.row.receiptNo;
    EXPECT_EQ(v.why, c.why);
    // No member is offered even though the reference names one, so such a row cannot be posted to
    // her by mistake.
    EXPECT_TRUE(v.members.empty());
  }
}

// The whole statement is judged against the register read once, but whether a receipt is
// recorded is asked row by row: a payment listed twice is posted once.
TEST_F(StatementPreviewTest, APaymentListedTwiceInOneImportIsPostedOnce) {
  AddMember("CHM001", "Grace Wairimu", 0, "0712345678");
  TStatementImportSummary s;
  std::string msg;
  // Neither row is recorded when the import begins. The first posts R1, and the second must then
  // find it; a list of receipts read once at the start would miss it and post 500 twice.
  ASSERT_TRUE(db().ImportStatement({Paid("R1", "CHM001", "", ""), Paid("R1", "CHM001", "", "")},
                                   {}, "twice.csv", "", s, msg))
      << msg;
  // Both rows are accounted for: one posted and one reported as recorded already, and the repeat
  // does not make the import fail.
  EXPECT_EQ(s.posted, 1);
  EXPECT_EQ(s.alreadyImported, 1);
}

}  // namespace
