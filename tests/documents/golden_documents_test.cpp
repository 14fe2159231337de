// Every document, built from the sample ledger with a fixed clock, compared byte for byte with
// its golden file, then rendered in headless Chromium for a person to look at.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "documents/ureceipt.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/documents/chromium_shot.h"
#include "tests/documents/documents_fixture.h"
#include "tests/documents/golden.h"
#include "tests/support/build_paths.h"

namespace tandaro::test {
namespace {

// Decides how RenderInChromium turns the content into a page. A Page is complete HTML and is used
// unchanged, a Fragment is put between a head and closing tags, and Thermal is plain text that
// must be escaped inside a pre element.
enum class Kind { Fragment, Page, Thermal };

struct Document {
  std::string name;  // golden file name
  Kind kind;
  std::string content;
  int width, height;  // screenshot window
};

// Leaves the body element open, so whoever uses it must add the content and then the closing body
// and html tags.
const char* const kFragmentPageHead =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Document preview"
    "</title><style>body{background:#f1f5f9;margin:24px;font-family:system-ui,sans-serif}"
    "</style></head><body>";

class GoldenDocumentsTest : public DocumentsTest {
 protected:
  // The order of steps is part of the expected output: the four reports are saved before the two
  // money entries are recorded, while the cash book and the income statement are built after them.
  // Moving the entries up could change what the reports show.
  std::vector<Document> BuildAll() {
    Sample sample = BuildSampleLedger();
    const TChamaSettings s = Settings();
    std::vector<Document> docs = {
        {"official_receipt.html", Kind::Fragment,
         TReceiptFormatter::OfficialReceiptHtml(sample.receipt, s), 960, 1000},
        {"thermal_receipt.txt", Kind::Thermal,
         TReceiptFormatter::ThermalReceiptText(sample.receipt, s), 360, 1000},
        {"loan_voucher.html", Kind::Fragment, TReceiptFormatter::LoanVoucherHtml(sample.loan, s),
         960, 800},
    };
    const struct {
      const char* key;
      const char* name;
      int height;
    } reports[] = {
        {"summary", "report_treasurer.html", 1000},
        {"dividends", "report_dividends.html", 1100},
        {"loans", "report_loans.html", 1000},
        {"member", "report_member.html", 1000},
    };
    for (const auto& r : reports) {
      // Reports are saved and read back rather than taken from memory, so the golden comparison
      // covers the bytes that reach the disk.
      const std::string path = dir_.File(std::string("exports/") + r.name);
      // EXPECT is needed here, since the fatal ASSERT macros return without a value and do not
      // compile in a function that returns a vector.
      EXPECT_TRUE(TReceiptFormatter::SaveReportFile(db(), r.key, path, sample.janeId));
      docs.push_back({r.name, Kind::Page, ReadWholeFile(path), 1040, r.height});
    }
    // The group's own money: a venue paid and bank interest earned, in the cash box.
    for (const auto& [kind, category, amount] :
         {std::tuple{kExpenseKind, "Venue and refreshments", 1500.0},
          std::tuple{kIncomeKind, "Bank interest", 250.5}}) {
      TMoneyEntryInput in;
      in.kind = kind;
      in.accountId = 1;
      in.category = category;
      in.amountKes = amount;
      in.party = "Community hall";
      int64_t id = 0;
      std::string msg;
      EXPECT_TRUE(db().RecordMoneyEntry(in, id, msg)) << msg;
    }
    docs.push_back({"cash_book.html", Kind::Fragment,
                    TReceiptFormatter::CashBookHtml(db(), {1, "", ""}), 1040, 1100});
    // The year is read from the project's own clock, the one the tests fix, so the statement's
    // year does not depend on the day of the run.
    docs.push_back({"income_expenditure.html", Kind::Fragment,
                    TReceiptFormatter::IncomeExpenditureHtml(
                        db(), std::stoi(tandaro::clock::NowText("%Y"))),
                    1040, 900});
    return docs;
  }
};

TEST_F(GoldenDocumentsTest, MatchGoldenFiles) {
  for (const Document& d : BuildAll()) {
    std::string diff = CompareWithGolden(d.name, d.content);
    // A failed EXPECT lets the loop go on, so one run reports each document that differs.
    EXPECT_EQ(diff, "") << diff;
  }
}

// Thermal text holds names and notes unescaped; without this step a "<" in them would be read as
// the start of a tag.
std::string HtmlEscapeForPre(const std::string& text) {
  return TReceiptFormatter::HtmlEscape(text);
}

TEST_F(GoldenDocumentsTest, RenderInChromium) {
  if (!ChromiumAvailable()) GTEST_SKIP() << "chromium is not installed";
  const std::string outDir = tandaro::test::ArtifactDir() + "/documents/";
  for (const Document& d : BuildAll()) {
    // Cuts at the first dot, so "thermal_receipt.txt" gives "thermal_receipt". Two documents that
    // share the part before the dot would overwrite each other's page and picture.
    const std::string stem = d.name.substr(0, d.name.find('.'));
    std::string page;
    switch (d.kind) {
      case Kind::Page:
        page = d.content;
        break;
      case Kind::Fragment:
        page = kFragmentPageHead + d.content + "</body></html>";
        break;
      case Kind::Thermal:
        // An 80 mm roll: 42 monospace columns on a white strip.
        page =
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body{margin:0;"
            "background:#e2e8f0}pre{width:80mm;box-sizing:border-box;margin:8px;padding:4mm 2.5mm;"
            "background:#fff;font:11px/1.3 'DejaVu Sans Mono',monospace;color:#000}</style>"
            "</head><body><pre>" +
            HtmlEscapeForPre(d.content) + "</pre></body></html>";
        break;
    }
    const std::string htmlPath = outDir + stem + ".page.html";
    // The browser needs this file, so a failed write ends the test, whereas a failed screenshot
    // below is recorded and the next document is tried.
    ASSERT_TRUE(tandaro::paths::WriteFileAtomically(htmlPath, page));
    std::string err = ScreenshotPage(htmlPath, outDir + stem + ".png", d.width, d.height);
    EXPECT_EQ(err, "") << d.name << ": " << err;
  }
}

}  // namespace
}  // namespace tandaro::test
