// Statements uploaded as files: the bytes in Base64 whatever their kind, the kind told from the
// content and never from the name, and files too large or not Base64 refused with nothing
// posted and the server still answering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "platform/paths.h"
#include "tests/api/api_client.h"
#include "tests/support/build_paths.h"
#include "tests/support/workbook_file.h"

using namespace tandaro::test;

namespace {

// A portal export as a workbook: the column names, then one payment to CHM001.
std::string Workbook() {
  // Cells of type "s" hold an index into this list and not the text itself, so the first row below
  // writes the numbers 0 to 7 for these eight names.
  const std::vector<std::string> shared = {
      "Receipt No.", "Completion Time", "Details", "Transaction Status", "Paid In", "Withdrawn",
      "Other Party Info", "A/C No."};
  std::string rows = "<x:row r=\"1\">";
  for (int i = 0; i < 8; ++i) rows += "<x:c t=\"s\"><x:v>" + std::to_string(i) + "</x:v></x:c>";
  // The cells carry no references, so their column follows from their position. The empty cell
  // after 700 stands for Withdrawn; without it the payer would move into that column. The time is
  // a serial number: 46361 is 5 December 2026 and the half day is noon.
  rows +=
      "</x:row><x:row r=\"2\"><x:c t=\"inlineStr\"><x:is><x:t>SU1</x:t></x:is></x:c>"
      "<x:c s=\"1\"><x:v>46361.5</x:v></x:c>"
      "<x:c t=\"inlineStr\"><x:is><x:t>Pay Bill</x:t></x:is></x:c>"
      "<x:c t=\"inlineStr\"><x:is><x:t>Completed</x:t></x:is></x:c><x:c><x:v>700</x:v></x:c>"
      "<x:c/><x:c t=\"inlineStr\"><x:is><x:t>254712***678 - GRACE WAIRIMU</x:t></x:is></x:c>"
      "<x:c t=\"inlineStr\"><x:is><x:t>CHM001</x:t></x:is></x:c></x:row>";
  return WorkbookOf(rows, shared);
}

TEST(StatementUpload, AWorkbookUploadedUnderAnyNameIsPreviewedAndImported) {
  TestServer ts;
  AddMember(ts, "CHM001", "Grace Wairimu", 0, 0, "0712345678");
  // The name says CSV while the bytes are a workbook. If the name decided, the content would be
  // read as text and no row would be found.
  const OJson upload = {{"fileName", "statement.csv"},
                        {"contentBase64", tandaro::Base64Encode(Workbook())}};
  const ApiAnswer preview = ApiPost(ts, "/api/statement-preview", upload);
  ASSERT_EQ(preview.status, 200) << preview.raw;
  ASSERT_EQ(preview.json["rows"].size(), 1u);
  EXPECT_EQ(preview.json["rows"][0]["verdict"], "matched");
  EXPECT_EQ(preview.json["rows"][0]["completionTime"], "2026-12-05 12:00:00");
  // Sends the whole file again. The preview stored nothing, so the payment still counts as new and
  // is posted.
  const ApiAnswer imported = ApiPost(ts, "/api/statement-import", upload);
  ASSERT_EQ(imported.status, 200) << imported.raw;
  EXPECT_EQ(imported.json["summary"]["posted"], 1);
  EXPECT_EQ(imported.json["summary"]["postedKES"], 700.0);
}

// The personal statement PDF (tests/ledger/fixtures/statements), protected by a password.
TEST(StatementUpload, APasswordProtectedPdfIsPreviewedRowByRow) {
  TestServer ts;
  AddMember(ts, "CHM001", "Grace Wairimu", 0, 0, "0712345678");
  AddMember(ts, "CHM002", "Mary Atieno", 0, 0, "0799111000");
  // A file that cannot be read gives an empty upload, which is refused with other words, so the
  // first check below fails and not some later one.
  const std::string pdf =
      tandaro::paths::ReadWholeFile(SourceDir() +
                                    "/tests/ledger/fixtures/statements/personal_statement_locked.pdf")
          .value_or("");
  OJson upload = {{"fileName", "statement.pdf"}, {"contentBase64", tandaro::Base64Encode(pdf)}};
  ExpectRefusal(ApiPost(ts, "/api/statement-preview", upload), 400,
                "This statement is protected by a password. Enter the password (for a statement "
                "sent by e-mail, the account holder's ID number) and try again.");
  // The same upload goes out again with the password added; the refused request does not have to
  // be followed by a new choice of file.
  upload["password"] = "12345678";
  const ApiAnswer a = ApiPost(ts, "/api/statement-preview", upload);
  ASSERT_EQ(a.status, 200) << a.raw;
  const std::vector<std::vector<std::string>> expected = {
      {"SP1ABC0001", "matched", "CHM001"}, {"SP1ABC0002", "notMemberPayment", ""},
      {"SP1ABC0003", "matched", "CHM002"}, {"SP1ABC0004", "notMemberPayment", ""},
      {"SP1ABC0005", "unmatched", ""}};
  std::vector<std::vector<std::string>> rows;
  // The first member is read only when there is one, because indexing an empty constant list is
  // undefined in the JSON library.
  for (const OJson& row : a.json["rows"])
    rows.push_back({row["receiptNo"], row["verdict"],
                    row["members"].empty() ? "" : row["members"][0]["memberNo"]});
  EXPECT_EQ(rows, expected) << a.raw;
}

TEST(StatementUpload, FilesThatCannotBeReadAreRefusedAndNothingChanges) {
  TestServer ts;
  AddMember(ts, "CHM001", "Grace Wairimu", 0, 0, "0712345678");
  const std::string header = "Receipt No.,Completion Time,Paid In,Withdrawn,Other Party Info\n";
  std::string huge = header;
  // Exactly one byte over 50 x 1024 x 1024. It starts with real column names, so the size is what
  // has to get it refused.
  huge.resize(50u * 1024u * 1024u + 1, ' ');
  const std::string tooLarge =
      "The file is larger than 50 MB, too large for a statement. Export a shorter period and "
      "choose that file.";
  // The name labels a failing case in the trace, which keeps the 50 MB body out of the output.
  struct Case {
    const char* name;
    OJson body;
    std::string error;
  };
  // The first content has "=" before its end and a "!", which Base64 does not use. The last starts
  // with the eight-byte signature of the older Office files, and its refusal speaks of .xls
  // although the name ends in .xlsx.
  const std::vector<Case> cases = {
      {"not Base64", {{"fileName", "s.xlsx"}, {"contentBase64", "UEsDBA=!"}},
       "The uploaded file could not be read: its content is not Base64."},
      {"empty file", {{"fileName", "s.xlsx"}, {"contentBase64", ""}}, "Selected file is empty."},
      {"a statement over 50 MB", {{"csvContent", huge}}, tooLarge},
      {"an Excel 97 file named .xlsx",
       {{"fileName", "s.xlsx"},
        {"contentBase64", tandaro::Base64Encode(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
                                                            "rest"))}},
       "This Excel 97 workbook (.xls) cannot be read: it is damaged or not a workbook."},
  };
  const OJson before = ApiGet(ts, "/api/state").json;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both routes have to refuse a file with the same status and the same words, so a file that
    // fails the preview cannot get further through the import.
    for (const char* route : {"/api/statement-preview", "/api/statement-import"})
      ExpectRefusal(ApiPost(ts, route, c.body), 400, c.error);
  }
  // Also shows that the server still answers after the oversized requests.
  EXPECT_EQ(ApiGet(ts, "/api/state").json, before);
}

}  // namespace
