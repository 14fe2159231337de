/*
 * Follows mobile money statements from raw bytes to the ledger. The first tests cover splitting a
 * line into fields and reading a file line by line within a memory bound. The rest import
 * statements into a ledger prepared with members, a loan and a used code: a row becomes a receipt
 * for the member it names, is parked as unmatched, or is skipped. Parked rows are later assigned
 * to a member by hand. SQLite triggers make chosen writes fail, to show that nothing half done
 * stays and that importing again completes the work.
 */
#include <fstream>
#include <tuple>
#include <vector>

#include "ledger/mpesa_csv.h"
#include "platform/paths.h"
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

using tandaro::ledger::CsvLineReader;
using tandaro::ledger::SplitCsvLine;

TEST(MpesaCsv, SplitsFields) {
  struct Case {
    std::string line;
    std::vector<std::string> fields;
  };
  // A line has one field more than it has separating commas, so an empty line gives one empty
  // field and a closing comma adds another. Commas inside quotes do not separate, and a doubled
  // quote stands for one. Damaged quoting is tolerated: an unclosed quote runs to the end of the
  // line, and text after a closing quote is joined on, as in abcd.
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,,c,", {"a", "", "c", ""}},
      {"", {""}},
      {R"("1,250.00",x)", {"1,250.00", "x"}},
      {R"("He said ""hi""",2)", {"He said \"hi\"", "2"}},
      {R"( "spaced",3)", {" \"spaced\"", "3"}},  // a quote only opens at the field's start
      {R"("open, never closed)", {"open, never closed"}},
      {R"("ab"cd,e)", {"abcd", "e"}},
      {"a b,c d", {"a b", "c d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCsvLine(c.line), c.fields) << c.line;
}

TEST(MpesaCsv, ReaderBreaksLinesAndSkipsBadOnes) {
  TempDir dir;
  // All three line endings are mixed here: CR LF, a lone CR and a lone LF. CR LF must count as one
  // break, or an extra empty line would follow "one".
  std::string content = "one\r\ntwo\rthree\n\n";
  content += std::string(CsvLineReader::kMaxLineBytes - 1, 'a') + "\r\nafter-max\n";
  content += std::string(3 * 1024 * 1024, 'b') + "\nafter-long\n";
  // The length is given because the text would otherwise end at its NUL byte. The last line has no
  // line break and must still be returned.
  content += std::string("nul\0byte", 8) + "\nbad\xff\xfeutf8\nlast";
  WriteWholeFile(dir.File("s.csv"), content);
  CsvLineReader reader(dir.File("s.csv"));
  ASSERT_TRUE(reader.IsOpen());
  std::vector<std::pair<std::string, bool>> got;
  std::string line;
  bool usable = false;
  while (reader.Next(line, usable)) {
    EXPECT_LE(line.capacity(), 2 * CsvLineReader::kMaxLineBytes);  // memory bound: one line
    got.emplace_back(line.size() > 20 ? "<max>" : line, usable);
  }
  // A bad line is returned too, with empty text and the flag false, so a caller can still count
  // lines. Reading goes on at the next line, even after the one of 3 MB.
  const std::vector<std::pair<std::string, bool>> want = {
      {"one", true},        {"two", true},        {"three", true}, {"", true},
      {"<max>", true},      {"after-max", true},  {"", false},     {"after-long", true},
      {"", false},          {"", false},          {"last", true},
  };
  EXPECT_EQ(got, want);
  EXPECT_FALSE(CsvLineReader(dir.File("missing.csv")).IsOpen());
  // Some systems let a folder be opened like a file, so a folder is tried as well.
  EXPECT_FALSE(CsvLineReader(dir.path()).IsOpen());
}

// Each member serves one matching rule: the first has a phone, shares and a loan, the second is
// reached by phone, the third already holds the code OLD0001, and the last two let a row carry one
// member's phone with another's number. The loan has no interest, so its balance is a plain 1,000
// less what is repaid.
class MpesaTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    m1_ = AddMember("CHM001", "Ann One", 20000, "0711000001");
    m2_ = AddMember("CHM002", "Bob Two", 0, "0722000002");
    m3_ = AddMember("CHM003", "Cy Three", 0);
    m5_ = AddMember("CHM005", "Phone Owner", 0, "0711111111");
    m6_ = AddMember("CHM006", "Number Owner", 0);
    TLoanRecord loan;
    std::string msg;
    EXPECT_TRUE(db().IssueLoan(m1_, 1000, 0, 1, 0, 0, "", loan, msg)) << msg;
    TChamaReceiptRecord r;
    EXPECT_TRUE(db().PostReceipt(m3_, "CASH", "OLD0001", 1, 0, 0, 0, "", r, msg)) << msg;
  }
  std::string Statement() {
    std::string s =
        "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference(MemberNo_or_MemberNo-"
        "LOAN),PaidInKES\r\n"
        "\r\n"
        "refcode,time,phone,name,account,amount\r\n"
        "\xEF\xBB\xBFReceiptNo,CompletionTime,SenderPhone,SenderName,Account,PaidInKES\r\n"
        "QA1,2026-03-01 10:00,254700000000,Ann,chm 001,\"1,250.00\"\r\n"
        "QA2,2026-03-01 10:05,,Ann,CHM001-LOAN,500\r\n"
        "QA3,t,0722 000 002,Bob,XYZ,300\r\n"
        "QA4,t,0722000002,Bob,-LOAN,200\r\n"
        " QA5 , 2026-03-02 08:00 ,0799 999 999,\"Stranger, \"\"Mr\"\"\", ZZZ9 ,700\r\n"
        "qa1,t,,Ann,CHM001,100\r\n"
        "old0001,t,,x,CHM001,100\r\n"
        "QA6,t,,x,CHM001,abc\r\n"
        "QA7,t,,x,CHM001,0\r\n"
        ",t,,x,CHM001,100\r\n"
        "QA8,t,,x,CHM001\r\n"
        "QA9,t,,x,CHM003-LN,50\r\n";
    // The length of 23 counts the NUL byte and the line break; without it the string would stop
    // after the x.
    s += std::string("QB1,t,,x\0y,CHM001,100\r\n", 23);
    s += "QB2,t,,\xff\xfe,CHM001,100\r\n";
    s += "QB3,t,," + std::string(1024 * 1024, 'a') + ",CHM001,100\r\n";
    // QB6 ends with a lone CR, so QB7 is a row of its own. The extra columns of QB8 are ignored,
    // and QD1 ends the file with no line break.
    s += "QB5,t,,x,CHM001,0.005\r\n"
         "QB6,t,,x,CHM003,10\rQB7,t,,x,CHM003,20\n"
         "QB8,t,,x,CHM003,5,extra,cols\r\n"
         "qc1,t,,y,nobody,40\r\n"
         "QD1,t,0711111111,x,CHM006,60";
    return s;
  }
  // Gives -1 when no receipt has the code, which no stored amount here can equal. The column name
  // is put into the SQL text, since a name cannot be bound as a parameter.
  double Receipt(const std::string& code, const char* column) {
    auto q = db().Prepare(std::string("SELECT ") + column +
                          " AS v FROM member_receipts WHERE ref_code = :c;");
    q.Bind(":c", code).Open();
    return q.Eof() ? -1 : q.Float("v");
  }
  int64_t ReceiptMember(const std::string& code) {
    auto q = db().Prepare("SELECT member_id FROM member_receipts WHERE ref_code = :c;");
    q.Bind(":c", code).Open();
    return q.Eof() ? -1 : q.Int("member_id");
  }
  int64_t m1_ = 0, m2_ = 0, m3_ = 0, m5_ = 0, m6_ = 0;
};

TEST_F(MpesaTest, ImportAppliesEveryRuleAndIsIdempotent) {
  const std::string path = dir_.File("imports/statement.csv");
  tandaro::paths::CreateFolderChain(dir_.File("imports"));
  WriteWholeFile(path, Statement());
  // The counters start at -1 so that a 0 can only have been set by the import.
  int64_t matched = -1, unmatched = -1, dupes = -1;
  std::string msg;
  ASSERT_TRUE(db().ImportMpesaCsv(path, matched, unmatched, dupes, msg)) << msg;
  EXPECT_EQ(msg, "");
  EXPECT_EQ(matched, 9);    // QA1 QA2 QA3 QA4 QA9 QB6 QB7 QB8 QD1
  EXPECT_EQ(unmatched, 2);  // QA5 QC1
  EXPECT_EQ(dupes, 2);      // qa1 again, old0001 already on a receipt

  EXPECT_EQ(ReceiptMember("QA1"), m1_);
  // The quoted amount keeps its thousands comma and is still read as 1250, and "chm 001" finds
  // CHM001 in spite of the space and the small letters.
  EXPECT_DOUBLE_EQ(Receipt("QA1", "shares_paid_kes"), 1250);
  EXPECT_DOUBLE_EQ(Receipt("QA2", "loan_repaid_kes"), 500);  // -LOAN: a repayment
  EXPECT_DOUBLE_EQ(Receipt("QA2", "shares_paid_kes"), 0);
  EXPECT_EQ(ReceiptMember("QA3"), m2_);  // by phone
  EXPECT_DOUBLE_EQ(Receipt("QA3", "shares_paid_kes"), 300);
  EXPECT_EQ(ReceiptMember("QA4"), m2_);  // "-LOAN" only reaches a member by phone
  EXPECT_DOUBLE_EQ(Receipt("QA4", "shares_paid_kes"), 200);  // no loan: to shares
  EXPECT_EQ(ReceiptMember("QA9"), m3_);
  EXPECT_EQ(ReceiptMember("QB7"), m3_);
  EXPECT_EQ(ReceiptMember("QD1"), m6_);  // the member number wins over the phone
  EXPECT_EQ(ReceiptMember("QB5"), -1);   // under a cent: not a payment line at all
  EXPECT_EQ(Count("mpesa_unmatched WHERE ref_code = 'QB5'"), 0);
  {
    auto q = db().Prepare(
        "SELECT payment_mode, notes FROM member_receipts WHERE ref_code = 'QA1';");
    q.Open();
    EXPECT_EQ(q.Text("payment_mode"), "M-Pesa Paybill");
    EXPECT_EQ(q.Text("notes"), "M-Pesa Auto-Match (chm 001)");
  }
  {
    auto q = db().OpenQuery("SELECT * FROM mpesa_unmatched WHERE ref_code = 'QA5';");
    ASSERT_FALSE(q.Eof());
    // The phone is stored in its international form: 0799 999 999 becomes 254799999999.
    EXPECT_EQ(q.Text("sender_phone"), "254799999999");
    EXPECT_EQ(q.Text("sender_name"), "Stranger, \"Mr\"");
    EXPECT_EQ(q.Text("account_hint"), "ZZZ9");
    EXPECT_DOUBLE_EQ(q.Float("amount_kes"), 700);
    EXPECT_EQ(q.Text("tx_time"), "2026-03-02 08:00");
    EXPECT_EQ(q.Text("status"), "OPEN");
    EXPECT_EQ(q.Text("matched_receipt_no"), "");
  }
  // 20,000 + 1,250 = 21,250. QA2 went to the loan, leaving 1,000 - 500, and the second member's
  // 500 is the 300 of QA3 with the 200 of QA4.
  EXPECT_DOUBLE_EQ(MemberFloat(m1_, "shares_kes"), 21250);
  EXPECT_DOUBLE_EQ(MemberFloat(m1_, "active_loan_bal_kes"), 500);
  EXPECT_DOUBLE_EQ(MemberFloat(m2_, "shares_kes"), 500);

  const std::string afterFirst = Dump();
  ASSERT_TRUE(db().ImportMpesaCsv(path, matched, unmatched, dupes, msg)) << msg;
  EXPECT_EQ(matched, 0);
  EXPECT_EQ(unmatched, 0);
  // The 9 matched and 2 parked codes are all known now, and the 2 repeats are still repeats: 13. A
  // parked code blocks a second import just as a receipt does.
  EXPECT_EQ(dupes, 13);
  EXPECT_EQ(Dump(), afterFirst);
}

// Every row of a statement is accounted for: stored (matched or parked), or skipped with its
// line and reason; a row whose amount has more than two decimals is refused, never stored.
TEST_F(MpesaTest, EveryRowIsAccountedForWithItsLineAndReason) {
  const std::string path = dir_.File("imports/statement.csv");
  tandaro::paths::CreateFolderChain(dir_.File("imports"));
  // The added text starts with a line break because the statement's last row has none. In QE3 the
  // literal is split so that the digits of 300 are not read as part of the hex escape before them;
  // its minus is the typographic sign, which does not make a number.
  WriteWholeFile(path, Statement() +
                           "\r\nQE1,t,,x,CHM002,1500.555\r\nQE2,t,,x,CHM002,-300\r\n"
                           "QE3,t,,x,CHM002,\xE2\x88\x92" "300\r\nQE4,t,,x,CHM002,1500.55");
  int64_t matched = -1, unmatched = -1, dupes = -1;
  std::vector<TStatementRowSkip> skipped;
  std::string msg;
  ASSERT_TRUE(db().ImportMpesaCsv(path, matched, unmatched, dupes, msg, "", &skipped)) << msg;
  const char* const unreadable =
      "The line is not readable text (over 64 KB, a NUL byte or not UTF-8).";
  // Lines are counted as they stand in the file, with headers, blank and unreadable lines
  // included, and codes are given in capitals. An unreadable line has no code to show. QB5 has
  // three decimals but is refused for being under a cent, so that check comes before the one on
  // decimals.
  const std::vector<std::tuple<int64_t, std::string, std::string>> want = {
      {10, "QA1", "The code QA1 is recorded already."},
      {11, "OLD0001", "The code OLD0001 is recorded already."},
      {12, "QA6", "The amount \"abc\" is not a number."},
      {13, "QA7", "The amount 0 is not a payment received."},
      {14, "", "It has no M-Pesa code."},
      {15, "QA8", "It has 5 of the 6 columns of a statement row."},
      {17, "", unreadable},
      {18, "", unreadable},
      {19, "", unreadable},
      {20, "QB5", "The amount 0.005 is not a payment received."},
      {26, "QE1", "The amount 1500.555 has more than 2 decimal places."},
      {27, "QE2", "The amount -300 is not a payment received."},
      {28, "QE3", "The amount \"\xE2\x88\x92" "300\" is not a number."},
  };
  std::vector<std::tuple<int64_t, std::string, std::string>> got;
  for (const TStatementRowSkip& row : skipped) got.emplace_back(row.line, row.code, row.reason);
  EXPECT_EQ(got, want);
  EXPECT_EQ(matched, 10);  // QE4 beside the nine of the statement
  EXPECT_EQ(unmatched, 2);
  EXPECT_EQ(dupes, 2);
  // 29 lines less the header, the blank line and the two repeated headers.
  EXPECT_EQ(matched + unmatched + static_cast<int64_t>(skipped.size()), 25);
  EXPECT_EQ(Count("member_receipts WHERE ref_code LIKE 'QE%'"), 1);
  EXPECT_DOUBLE_EQ(Receipt("QE4", "shares_paid_kes"), 1500.55);
}

// An imported or assigned payment is dated the day the statement says it was completed, also in
// the year before; a statement date after today is not believed.
TEST_F(MpesaTest, PaymentsAreDatedAsTheStatementSays) {
  // The clock is moved to January so that a payment of December falls in the year before.
  tandaro::clock::SetNow(2027, 1, 17, 8, 0, 0);
  const std::string path = dir_.File("imports/statement.csv");
  tandaro::paths::CreateFolderChain(dir_.File("imports"));
  // The two ways of writing a date are both tried: 05/12/2026 is the day first, so 5 December. QJ3
  // claims a day two weeks ahead of the clock.
  WriteWholeFile(path, "QJ1,2026-12-05 14:30:00,,x,CHM002,500\r\nQJ2,05/12/2026 14:31,,x,nobody,700\r\n"
                   "QJ3,2027-02-01 09:00,,x,CHM002,100\r\n");
  int64_t matched = 0, unmatched = 0, dupes = 0;
  std::string msg;
  ASSERT_TRUE(db().ImportMpesaCsv(path, matched, unmatched, dupes, msg)) << msg;
  auto dateOf = [&](const char* code) {
    auto q = db().Prepare("SELECT created_at, receipt_no FROM member_receipts WHERE ref_code = :c;");
    q.Bind(":c", code).Open();
    return q.Eof() ? std::string("none") : q.Text("created_at") + " " + q.Text("receipt_no");
  };
  // Only the day comes from the statement; the time is that of the import. The receipt number
  // takes its year from the day of posting, 2027, and goes on from the receipt the fixture posted.
  EXPECT_EQ(dateOf("QJ1"), "2026-12-05 08:00:00 CHM-2027-0002");
  EXPECT_EQ(dateOf("QJ3"), "2027-01-17 08:00:00 CHM-2027-0003");
  auto parked = db().OpenQuery("SELECT id FROM mpesa_unmatched WHERE ref_code = 'QJ2';");
  ASSERT_FALSE(parked.Eof());
  TChamaReceiptRecord r;
  ASSERT_TRUE(db().AssignUnmatched(parked.Int("id"), m2_, "shares", r, msg)) << msg;
  EXPECT_EQ(r.created_at, "2026-12-05 08:00:00");
}

// A line whose posting is refused or fails is parked instead; when it cannot be parked either,
// the import stops there with the error. Either way every line read is counted once, nothing
// of the failed line stays behind, and importing the file again picks up what is missing.
TEST_F(MpesaTest, FailedPostingIsParkedOrStopsTheImport) {
  struct Case {
    const char* label;
    const char* code;       // the prefix of the case's payment codes
    const char* x2Amount;
    bool postingFails, parkingFails;
    bool wantOk;
    const char* wantMsg;
    int64_t matched, unmatched, skipped;  // lines read: their sum
    int64_t againMatched, againUnmatched, againSkipped;
  };
  // In the first two cases X1 is matched, X2 and X3 are parked and the repeated X1 is skipped: 1,
  // 2, 1. In the third the import stops at X2, which counts as skipped, and the last two lines are
  // never read: 1, 0, 1. The second import then finds X1 known twice, posts X2 and parks X3: 1, 1,
  // 2.
  const Case cases[] = {
      {"posting fails: parked", "QF", "300", true, false, true, "", 1, 2, 1, 0, 0, 4},
      {"posting refused, beyond the amount limit: parked", "QE", "2000000000000", false, false,
       true, "", 1, 2, 1, 0, 0, 4},
      {"parking fails too: stops at that line", "QG", "300", true, true, false,
       "parking refused", 1, 0, 1, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Fresh codes per case: X1 to shares, X2 a loan repayment (the loan row is written before
    // the receipt that fails), X3 for nobody, X1 again.
    const std::string x = c.code;
    const std::string path = dir_.File(x + ".csv");
    WriteWholeFile(path, x + "1,t,,Ann,CHM001,100\n" + x + "2,t,,Ann,CHM001-LOAN," + c.x2Amount +
                             "\n" + x + "3,t,,x,nobody,40\n" + x + "1,t,,Ann,CHM001,100\n");
    if (c.postingFails)
      db().Prepare("CREATE TRIGGER no_receipt BEFORE INSERT ON member_receipts WHEN NEW.ref_code "
                   "= '" + x + "2' BEGIN SELECT RAISE(ABORT, 'posting refused'); END;")
          .Execute();
    if (c.parkingFails)
      db().Prepare("CREATE TRIGGER no_parking BEFORE INSERT ON mpesa_unmatched WHEN "
                   "NEW.ref_code = '" + x + "2' BEGIN SELECT RAISE(ABORT, 'parking refused'); "
                   "END;")
          .Execute();
    // The cases share one ledger, so each is measured from the figures it starts with and not from
    // fixed ones.
    const double shares = MemberFloat(m1_, "shares_kes");
    const double loanBalance = MemberFloat(m1_, "active_loan_bal_kes");
    const int64_t receipts = Count("member_receipts");
    const int64_t parked = Count("mpesa_unmatched");

    int64_t matched = -1, unmatched = -1, skipped = -1;
    std::string msg;
    EXPECT_EQ(db().ImportMpesaCsv(path, matched, unmatched, skipped, msg), c.wantOk);
    EXPECT_EQ(msg, c.wantMsg);
    EXPECT_EQ(matched, c.matched);
    EXPECT_EQ(unmatched, c.unmatched);
    EXPECT_EQ(skipped, c.skipped);
    // What is stored is exactly what was counted; X2 moved no money.
    EXPECT_EQ(Count("member_receipts"), receipts + matched);
    EXPECT_EQ(Count("mpesa_unmatched"), parked + unmatched);
    EXPECT_EQ(ReceiptMember(x + "2"), -1);
    // Only the 100 of X1 has reached the shares. The repayment of X2 must leave the loan balance
    // as it was, even though the posting had already touched the loan when it failed.
    EXPECT_DOUBLE_EQ(MemberFloat(m1_, "shares_kes"), shares + 100);
    EXPECT_DOUBLE_EQ(MemberFloat(m1_, "active_loan_bal_kes"), loanBalance);
    EXPECT_EQ(Count("mpesa_unmatched WHERE ref_code = '" + x + "2' AND amount_kes = " +
                    c.x2Amount + " AND account_hint = 'CHM001-LOAN' AND status = 'OPEN'"),
              c.parkingFails ? 0 : 1);

    // With the triggers gone the same file can go through, which shows that the failed attempt
    // left nothing that blocks X2.
    if (c.postingFails) db().Prepare("DROP TRIGGER no_receipt;").Execute();
    if (c.parkingFails) db().Prepare("DROP TRIGGER no_parking;").Execute();
    ASSERT_TRUE(db().ImportMpesaCsv(path, matched, unmatched, skipped, msg)) << msg;
    EXPECT_EQ(matched, c.againMatched);
    EXPECT_EQ(unmatched, c.againUnmatched);
    EXPECT_EQ(skipped, c.againSkipped);
    EXPECT_EQ(matched + unmatched + skipped, 4);
  }
}

// A statement longer than one commit batch: a line that can be neither posted nor parked stops
// the import with every line before it kept, in its own batch and in the batches before.
TEST_F(MpesaTest, LongStatementKeepsEveryLineBeforeAFailure) {
  const std::string path = dir_.File("long.csv");
  std::string statement;
  for (int i = 1; i <= 1200; ++i) statement += "QL" + std::to_string(i) + ",t,,Cy,CHM003,1\n";
  WriteWholeFile(path, statement);
  for (const char* table : {"member_receipts", "mpesa_unmatched"})
    db().Prepare(std::string("CREATE TRIGGER no_") + table + " BEFORE INSERT ON " + table +
                 " WHEN NEW.ref_code = 'QL1100' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;")
        .Execute();
  const double shares = MemberFloat(m3_, "shares_kes");
  int64_t matched = -1, unmatched = -1, skipped = -1;
  std::string msg;
  EXPECT_FALSE(db().ImportMpesaCsv(path, matched, unmatched, skipped, msg));
  EXPECT_EQ(msg, "disk trouble");
  // The 1,099 lines before the failure are kept and the failed line is counted as skipped. With
  // KES 1 a line, the member's shares count the stored lines too.
  EXPECT_EQ(matched, 1099);
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(Count("member_receipts WHERE ref_code LIKE 'QL%'"), 1099);
  EXPECT_DOUBLE_EQ(MemberFloat(m3_, "shares_kes"), shares + 1099);

  for (const char* table : {"member_receipts", "mpesa_unmatched"})
    db().Prepare(std::string("DROP TRIGGER no_") + table + ";").Execute();
  ASSERT_TRUE(db().ImportMpesaCsv(path, matched, unmatched, skipped, msg)) << msg;
  // The second run picks up QL1100 to QL1200, which is 101 lines, and skips the 1,099 that are
  // known.
  EXPECT_EQ(matched, 101);
  EXPECT_EQ(skipped, 1099);
  EXPECT_DOUBLE_EQ(MemberFloat(m3_, "shares_kes"), shares + 1200);
}

TEST_F(MpesaTest, MissingFile) {
  // The counters start at 5 to show that a file that cannot be found still sets them to 0.
  int64_t a = 5, b = 5, c = 5;
  std::string msg;
  const std::string path = dir_.File("nope.csv");
  EXPECT_FALSE(db().ImportMpesaCsv(path, a, b, c, msg));
  EXPECT_EQ(msg, "CSV file not found: " + path);
  EXPECT_EQ(a + b + c, 0);
}

TEST_F(MpesaTest, AssignUnmatchedByTarget) {
  struct Case {
    const char* target;
    const char* column;
  };
  // The target is compared without regard to case but is not trimmed, so " loan " with its spaces
  // is not a loan repayment. Whatever is neither loan nor welfare goes to shares.
  const Case cases[] = {{"LOAN", "loan_repaid_kes"},    {"loan", "loan_repaid_kes"},
                        {"Welfare", "welfare_paid_kes"}, {"shares", "shares_paid_kes"},
                        {"savings", "shares_paid_kes"},  {" loan ", "shares_paid_kes"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string code = "PK" + std::to_string(++n);
    // The status is left out, so the row takes the default of a parked payment. The spaces in the
    // hint are there to show that the receipt's note repeats it unchanged.
    db().Prepare(
            "INSERT INTO mpesa_unmatched (ref_code, sender_phone, sender_name, account_hint, "
            "amount_kes, tx_time) VALUES (:c, '', 'x', ' hint ', 100, 't');")
        .Bind(":c", code)
        .Execute();
    // The row just inserted has the highest id.
    const int64_t id = db().OpenQuery("SELECT MAX(id) AS id FROM mpesa_unmatched;").Int("id");
    TChamaReceiptRecord r;
    std::string msg;
    ASSERT_TRUE(db().AssignUnmatched(id, m1_, c.target, r, msg)) << msg;
    EXPECT_EQ(r.ref_code, code);
    EXPECT_EQ(r.payment_mode, "M-Pesa Paybill");
    EXPECT_EQ(r.notes, "Matched from Unmatched M-Pesa ( hint )");
    EXPECT_DOUBLE_EQ(Receipt(code, c.column), 100);
    auto q = db().OpenQuery("SELECT status, matched_receipt_no FROM mpesa_unmatched WHERE id = " +
                            std::to_string(id) + ";");
    EXPECT_EQ(q.Text("status"), "MATCHED");
    EXPECT_EQ(q.Text("matched_receipt_no"), r.receipt_no);
  }
}

TEST_F(MpesaTest, AssignRefusalsChangeNothing) {
  db().Prepare(
          "INSERT INTO mpesa_unmatched (ref_code, sender_phone, sender_name, account_hint, "
          "amount_kes, tx_time, status) VALUES ('DONE1', '', 'x', 'h', 5, 't', 'MATCHED'), "
          "('OPEN1', '', 'x', 'h', 5, 't', 'OPEN');")
      .Execute();
  const int64_t done = db().OpenQuery("SELECT id FROM mpesa_unmatched WHERE ref_code='DONE1';").Int("id");
  const int64_t open = db().OpenQuery("SELECT id FROM mpesa_unmatched WHERE ref_code='OPEN1';").Int("id");
  struct Case {
    int64_t id, member;
    const char* msg;
  };
  // An entry that is already matched gets the same answer as one that does not exist, so a payment
  // cannot be assigned twice. The last case has a good entry but no such member, and the entry
  // must stay open.
  const Case cases[] = {
      {999, m1_, "Unmatched M-Pesa entry not found or already matched."},
      {done, m1_, "Unmatched M-Pesa entry not found or already matched."},
      {open, 999, "Please select a registered member first."},
  };
  for (const Case& c : cases) {
    const std::string before = Dump();
    TChamaReceiptRecord r;
    std::string msg;
    EXPECT_FALSE(db().AssignUnmatched(c.id, c.member, "shares", r, msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(MpesaTest, AssignIsAtomicWhenTheMarkFails) {
  db().Prepare(
          "INSERT INTO mpesa_unmatched (ref_code, sender_phone, sender_name, account_hint, "
          "amount_kes, tx_time) VALUES ('ATOM1', '', 'x', 'h', 250, 't');")
      .Execute();
  const int64_t id = db().OpenQuery("SELECT id FROM mpesa_unmatched WHERE ref_code='ATOM1';").Int("id");
  // Refusing the update lets the receipt be posted but not the entry be marked. If the posting
  // were kept, the payment would sit on a receipt and still be open to be assigned again.
  db().Prepare(
          "CREATE TRIGGER no_mark BEFORE UPDATE ON mpesa_unmatched BEGIN SELECT RAISE(ABORT, "
          "'mark refused'); END;")
      .Execute();
  // Taken with the trigger in place and compared before it is dropped, so both dumps see the same
  // schema.
  const std::string before = Dump();
  TChamaReceiptRecord r;
  std::string msg;
  EXPECT_FALSE(db().AssignUnmatched(id, m1_, "loan", r, msg));
  EXPECT_EQ(msg, "mark refused");
  EXPECT_EQ(r.receipt_no, "");
  EXPECT_EQ(Dump(), before);  // no receipt, no member or loan change, still OPEN
  db().Prepare("DROP TRIGGER no_mark;").Execute();
  ASSERT_TRUE(db().AssignUnmatched(id, m1_, "loan", r, msg)) << msg;  // and it can still be assigned
  EXPECT_DOUBLE_EQ(r.loan_repaid_kes, 250);
}

TEST_F(MpesaTest, WritesTheTemplate) {
  // Nothing in the test creates these folders, so writing the template has to.
  const std::string path = dir_.File("exports/deep/chama_mpesa_template.csv");
  ASSERT_TRUE(db().WriteMpesaTemplate(path));
  EXPECT_EQ(ReadWholeFile(path),
            "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference(MemberNo_or_"
            "MemberNo-LOAN),PaidInKES\r\n");
  int64_t a, b, c;
  std::string msg;
  // The template must be readable by the import itself: its header is recognised, and a file with
  // no payments succeeds with nothing counted.
  ASSERT_TRUE(db().ImportMpesaCsv(path, a, b, c, msg));
  EXPECT_EQ(a + b + c, 0);
}

}  // namespace
}  // namespace tandaro::test
