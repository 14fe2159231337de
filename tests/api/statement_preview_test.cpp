// The statement preview over HTTP: a business portal export read row by row with each row's
// verdict, nothing posted, and the files it does not read refused with what to do instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/api/api_client.h"

using namespace tandaro::test;

namespace {

// Two heading lines and five rows, one for each verdict the preview test expects. The amount
// "1,250.00" is quoted because it contains a comma.
constexpr const char* kStatement =
    "Organization Name:,UMOJA WOMEN GROUP\r\n"
    "Receipt No.,Completion Time,Details,Transaction Status,Paid In,Withdrawn,Other Party Info,"
    "A/C No.\r\n"
    "SL1,2026-12-05 14:03:11,Pay Bill,Completed,\"1,250.00\",,254712***678 - GRACE WAIRIMU,\r\n"
    "SL1,2026-12-05 14:03:11,Pay Bill Charge,Completed,,-12.00,,\r\n"
    "SL2,2026-12-06 09:00:00,Pay Bill,Completed,800.00,,254799***000 - MARY ATIENO,\r\n"
    "SL3,2026-12-06 10:00:00,Pay Bill,Completed,300.00,,254700***111 - JANE STRANGER,\r\n"
    "SL4,2026-12-06 11:00:00,Pay Bill,Completed,nine,,254700***111 - JANE STRANGER,\r\n";

TEST(StatementPreview, EachRowWithItsVerdictAndNothingPosted) {
  TestServer ts;
  AddMember(ts, "CHM001", "Grace Wairimu", 0, 0, "0712345678");
  AddMember(ts, "CHM002", "Mary Atieno", 0, 0, "0799111000");
  AddMember(ts, "CHM003", "Mary Atieno Odhiambo", 0, 0, "0799222000");
  // Taken after the members are added, so the comparison at the end sees only what the preview
  // itself changed.
  const OJson before = ApiGet(ts, "/api/state").json;

  const ApiAnswer a = ApiPost(ts, "/api/statement-preview", {{"csvContent", kStatement}});
  ASSERT_EQ(a.status, 200) << a.raw;
  struct Row {
    const char* receiptNo;
    const char* verdict;
    std::vector<std::string> members;
  };
  // SL2 is ambiguous because 254799***000 fits both 0799111000 and 0799222000 and both names begin
  // with Mary Atieno; the row then lists both members. The charge repeats the code SL1 and still
  // gets its own row and verdict.
  const std::vector<Row> expected = {
      {"SL1", "matched", {"CHM001"}},
      {"SL1", "notMemberPayment", {}},
      {"SL2", "ambiguous", {"CHM002", "CHM003"}},
      {"SL3", "unmatched", {}},
      {"SL4", "unreadable", {}},
  };
  const OJson& rows = a.json["rows"];
  // Must stop the test on a mismatch, as the loop indexes the rows by the expected count.
  ASSERT_EQ(rows.size(), expected.size()) << a.raw;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rows[i]["receiptNo"], expected[i].receiptNo) << i;
    EXPECT_EQ(rows[i]["verdict"], expected[i].verdict) << i << " " << rows[i]["why"];
    std::vector<std::string> numbers;
    for (const OJson& m : rows[i]["members"]) numbers.push_back(m["memberNo"]);
    EXPECT_EQ(numbers, expected[i].members) << i;
  }
  // Counts lines of the file from 1, so the first payment comes after the organization line and
  // the column names.
  EXPECT_EQ(rows[0]["line"], 3);
  EXPECT_EQ(rows[0]["paidInKES"], 1250.0);
  EXPECT_EQ(rows[0]["completedOn"], "2026-12-05");
  EXPECT_EQ(rows[0]["payerPhone"], "254712***678");
  EXPECT_EQ(rows[0]["why"],
            "The phone 254712***678 and the name GRACE WAIRIMU fit CHM001 Grace Wairimu.");
  EXPECT_EQ(rows[4]["why"], "The amount \"nine\" is not a number.");
  // The verdict counts add up to the five rows. Only SL1 enters matchedKES; the 800 of SL2 stays
  // out while its member is undecided.
  EXPECT_EQ(a.json["summary"], (OJson{{"rowsRead", 5},
                                      {"matched", 1},
                                      {"ambiguous", 1},
                                      {"unmatched", 1},
                                      {"notMemberPayment", 1},
                                      {"alreadyImported", 0},
                                      {"unreadable", 1},
                                      {"matchedKES", 1250.0}}));
  EXPECT_EQ(ApiGet(ts, "/api/state").json, before) << "a preview posts and parks nothing";
}

TEST(StatementPreview, FilesItDoesNotReadAreRefusedWithWhatToDo) {
  TestServer ts;
  struct Case {
    std::string content;
    std::string error;
  };
  // All of these arrive as csvContent, so the kind has to be told from the text itself: "%PDF-"
  // starts a PDF, and "PK" with the bytes 3 and 4 starts a ZIP archive, which is what an .xlsx
  // file is. White space and line ends alone count as empty. The last case is the general refusal,
  // for text that fits none of the known kinds.
  const std::vector<Case> cases = {
      {"", "Selected CSV file is empty."},
      {"  \r\n", "Selected CSV file is empty."},
      {"%PDF-1.4\n...", "This PDF cannot be read: it is damaged or incomplete."},
      {std::string("PK\x03\x04rest", 8),
       "This Excel workbook cannot be read: it is damaged or not a workbook."},
      {"ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference,PaidInKES\r\n",
       "This file is in Tandaro's own statement template: import it with \"Import statement\"."},
      {"Dear treasurer\nsee attached\n",
       "This file is not an M-Pesa statement Tandaro can read. Choose the statement exported from "
       "the M-Pesa business portal (CSV, or Excel .xlsx or .xls), or the M-PESA full statement "
       "(PDF)."},
  };
  for (const Case& c : cases) {
    const ApiAnswer a = ApiPost(ts, "/api/statement-preview", {{"csvContent", c.content}});
    EXPECT_EQ(a.status, 400) << c.content;
    EXPECT_EQ(a.json["error"], c.error) << c.content;
  }
  // A portal export that lost a column the rows need.
  const ApiAnswer missing = ApiPost(
      ts, "/api/statement-preview",
      {{"csvContent", "Receipt No.,Completion Time,Paid In,Other Party Info\nA,2026-12-01,5,X\n"}});
  EXPECT_EQ(missing.status, 400);
  // The columns that are there are enough to recognise a portal export, so the refusal names the
  // missing column and not the whole file as unknown.
  EXPECT_EQ(missing.json["error"], "The statement has no \"Withdrawn\" column.");
}

}  // namespace
