// Fuzzes the M-Pesa statement reader and import: the input is a statement file imported into a
// fresh copy of a small ledger (members with phones, an active loan, parked payments).
//
// Checked: the import succeeds; every line it counts left exactly one row (a receipt when
// matched, a parked payment when not), so nothing is half-posted or posted twice; the database
// passes integrity_check. The line helpers are checked against independent readings: the UTF-8
// check against the JSON library's validator, a quote-free line splits back to itself, and a
// number the decimal reader accepts is finite.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "http/json_envelope.h"
#include "fuzz/fuzz_support.h"
#include "ledger/mpesa_csv.h"
#include "ledger/udb.h"

using tandaro::fuzz::Check;
namespace ledger = tandaro::ledger;

namespace {

bool JsonAcceptsUtf8(std::string_view text) {
  try {
    (void)TJson(std::string(text)).dump();
    return true;
  } catch (const TJson::type_error&) {
    return false;
  }
}

std::string Join(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
  return out;
}

void CheckLineHelpers(std::string_view line) {
  Check(ledger::IsValidUtf8(line) == JsonAcceptsUtf8(line), "IsValidUtf8 disagrees", line);
  const std::vector<std::string> fields = ledger::SplitCsvLine(line);
  Check(!fields.empty(), "no fields", line);
  if (line.find('"') == std::string_view::npos)
    Check(Join(fields) == line, "quote-free line does not split back", line);
  for (const std::string& field : fields) {
    double value = 1;
    if (ledger::ParseDecimal(field, value)) {
      Check(std::isfinite(value), "ParseDecimal accepted a non-finite number", field);
    } else {
      Check(value == 0, "ParseDecimal refused but left a value", field);
    }
  }
}

int64_t Count(TChamaDB& db, const char* sql) { return db.OpenQuery(sql).Int("n"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      CheckLineHelpers(text.substr(start, i - start));
      start = i + 1;
    }
  }

  static const std::string dir = tandaro::fuzz::ScratchDir() + "import/";
  const std::string dbPath = dir + "data/tandaro.sqlite3";
  const std::string csvPath = dir + "statement.csv";
  tandaro::fuzz::ResetLedger(dbPath);
  {
    std::FILE* f = std::fopen(csvPath.c_str(), "wb");
    Check(f != nullptr, "cannot write the statement file", csvPath);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  TChamaDB db(dbPath);
  const int64_t receiptsBefore = Count(db, "SELECT COUNT(*) AS n FROM member_receipts;");
  const int64_t parkedBefore = Count(db, "SELECT COUNT(*) AS n FROM mpesa_unmatched;");
  int64_t matched = -1, unmatched = -1, dupes = -1;
  std::string msg;
  Check(db.ImportMpesaCsv(csvPath, matched, unmatched, dupes, msg), "import refused", msg);
  Check(matched >= 0 && unmatched >= 0 && dupes >= 0, "negative counts");
  Check(Count(db, "SELECT COUNT(*) AS n FROM member_receipts;") == receiptsBefore + matched,
        "receipts do not match the matched count");
  Check(Count(db, "SELECT COUNT(*) AS n FROM mpesa_unmatched;") == parkedBefore + unmatched,
        "parked payments do not match the unmatched count");
  Check(Count(db, "SELECT COUNT(*) AS n FROM member_receipts WHERE NOT (total_paid_kes > 0);") == 0,
        "a receipt without a positive total");
  auto q = db.OpenQuery("PRAGMA integrity_check;");
  Check(q.Text("integrity_check") == "ok", "integrity_check", q.Text("integrity_check"));
  return 0;
}
