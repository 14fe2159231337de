// The verdicts' names, the name and phone rules (ledger/statement_preview.h), and judging one row
// (ledger/statement_judge.h judges a whole statement).
#include "ledger/statement_preview.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "base/text_util.h"
#include "ledger/statement_judge.h"
#include "ledger/statement_table.h"
#include "ledger/udb.h"

using tandaro::ledger::TRowVerdict;
using tandaro::ledger::TStatementRow;
using tandaro::ledger::TStatementVerdict;
using tandaro::text::UpperAscii;

namespace tandaro::ledger {

// Decides whether a payer can be a given member, and whether a row's receipt number is already
// stored. Names are cut into capital words and phones compared character by character; the
// statement judge uses the same word split for its index and its lookups, so a change here alters
// both. The database methods at the end serve that judge or wrap it for a single row.
std::vector<std::string> NameWords(const std::string& name) {
  std::vector<std::string> words;
  std::istringstream in(UpperAscii(name));
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

const char* VerdictName(TRowVerdict verdict) {
  switch (verdict) {
    case TRowVerdict::kMatched: return "matched";
    case TRowVerdict::kAmbiguous: return "ambiguous";
    case TRowVerdict::kUnmatched: return "unmatched";
    case TRowVerdict::kNotMemberPayment: return "notMemberPayment";
    case TRowVerdict::kAlreadyImported: return "alreadyImported";
    case TRowVerdict::kUnreadable: return "unreadable";
  }
  return "unmatched";
}

bool NamesAgree(const std::string& a, const std::string& b) {
  std::vector<std::string> shorter = NameWords(a), longer = NameWords(b);
  // After the swap, word order and argument order no longer matter: "Jane Wanjiru" agrees with
  // "WANJIRU MARY JANE", since both words of the shorter are found in the longer.
  if (shorter.size() > longer.size()) std::swap(shorter, longer);
  if (shorter.size() < 2) return false;
  const std::multiset<std::string> pool(longer.begin(), longer.end());
  return std::all_of(shorter.begin(), shorter.end(),
                     [&](const std::string& w) { return pool.count(w) > 0; });
}

bool PhoneFits(const std::string& shown, const std::string& stored) {
  // Equal lengths also keep stored[i] in range below, and the empty check stops a missing phone
  // from fitting a member with none.
  if (shown.empty() || shown.size() != stored.size()) return false;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] != '*' && shown[i] != stored[i]) return false;
  return true;
}

}  // namespace tandaro::ledger

bool TChamaDB::IsStatementCodeRecorded(const std::string& code) {
  // One hit in any of the four tables is enough, so UNION ALL does no work removing duplicates.
  // Codes in money_entries count as recorded too.
  auto q = conn_.Prepare(
      "SELECT 1 FROM member_receipts WHERE ref_code = :c UNION ALL SELECT 1 FROM "
      "mpesa_unmatched WHERE ref_code = :c UNION ALL SELECT 1 FROM corrections WHERE "
      "released_code = :c UNION ALL SELECT 1 FROM money_entries WHERE ref_code = :c;");
  q.Bind(":c", code).Open();
  return !q.Eof();
}

// Building the judge reads the whole member register for this one row, so a loop over many rows
// should share one TStatementJudge.
TStatementVerdict TChamaDB::JudgeStatementRow(const TStatementRow& row) {
  return tandaro::ledger::TStatementJudge(*this).Judge(row);
}
