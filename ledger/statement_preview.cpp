// Judging a statement's rows against the member register: the rules are in
// ledger/statement_preview.h.
#include "ledger/statement_preview.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>

#include "base/text_util.h"
#include "ledger/statement_table.h"
#include "ledger/udb.h"

using tandaro::ledger::TMemberCandidate;
using tandaro::ledger::TRowVerdict;
using tandaro::ledger::TStatementRow;
using tandaro::ledger::TStatementVerdict;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace tandaro::ledger {
namespace {

std::vector<std::string> Words(const std::string& name) {
  std::vector<std::string> words;
  std::istringstream in(UpperAscii(name));
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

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
  std::vector<std::string> shorter = Words(a), longer = Words(b);
  if (shorter.size() > longer.size()) std::swap(shorter, longer);
  if (shorter.size() < 2) return false;
  const std::multiset<std::string> pool(longer.begin(), longer.end());
  return std::all_of(shorter.begin(), shorter.end(),
                     [&](const std::string& w) { return pool.count(w) > 0; });
}

bool PhoneFits(const std::string& shown, const std::string& stored) {
  if (shown.empty() || shown.size() != stored.size()) return false;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] != '*' && shown[i] != stored[i]) return false;
  return true;
}

}  // namespace tandaro::ledger

namespace {

// Why a row is no member's payment; nothing when it can be one.
std::optional<std::string> NotAMemberPayment(const TStatementRow& row) {
  if (!row.status.empty() && !tandaro::text::EqualsIgnoreCaseAscii(row.status, "Completed"))
    return "The transaction is " + row.status + ", not completed.";
  if (row.withdrawn > 0) return std::string("Money out, not a payment received.");
  if (tandaro::text::LowerAscii(row.details).find("charge") != std::string::npos)
    return std::string("A charge, not a payment received.");
  if (row.paidIn <= 0) return std::string("Nothing was paid in.");
  return std::nullopt;
}

// The member number an account reference names: normalised like a member number, with a
// "-LOAN" ending (a loan repayment in the template's words) taken off.
std::string MemberNoOfReference(const std::string& reference) {
  std::string key = UpperAscii(Trim(reference));
  if (key.size() > 5 && key.compare(key.size() - 5, 5, "-LOAN") == 0) key.resize(key.size() - 5);
  return TChamaDB::NormalizeMemberNo(key);
}

std::string Listed(const std::vector<TMemberCandidate>& members) {
  std::string text;
  for (const TMemberCandidate& m : members)
    text += (text.empty() ? "" : ", ") + m.memberNo + " " + m.fullName;
  return text;
}

TStatementVerdict Decide(std::vector<TMemberCandidate> fits, const std::string& matchedWhy,
                         const std::string& ambiguousWhy) {
  TStatementVerdict verdict;
  verdict.verdict = fits.size() == 1 ? TRowVerdict::kMatched : TRowVerdict::kAmbiguous;
  verdict.why = (fits.size() == 1 ? matchedWhy : ambiguousWhy) + " " + Listed(fits) + ".";
  verdict.members = std::move(fits);
  return verdict;
}

// The word of a name most likely to narrow a search: its longest, with LIKE's wildcards escaped.
std::string SearchWord(const std::string& name) {
  std::string longest;
  std::istringstream in(name);
  for (std::string w; in >> w;)
    if (w.size() > longest.size()) longest = w;
  std::string escaped;
  for (char c : longest) {
    if (c == '%' || c == '_' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

// Members who have left are never matched: their payments are parked, as the import parks them.
#define STILL_IN_THE_GROUP \
  " NOT EXISTS (SELECT 1 FROM member_departures d WHERE d.member_id = members.id)"

}  // namespace

bool TChamaDB::IsStatementCodeRecorded(const std::string& code) {
  auto q = conn_.Prepare(
      "SELECT 1 FROM member_receipts WHERE ref_code = :c UNION ALL SELECT 1 FROM "
      "mpesa_unmatched WHERE ref_code = :c UNION ALL SELECT 1 FROM corrections WHERE "
      "released_code = :c UNION ALL SELECT 1 FROM money_entries WHERE ref_code = :c;");
  q.Bind(":c", code).Open();
  return !q.Eof();
}

std::vector<TMemberCandidate> TChamaDB::MembersByPhoneShown(const std::string& shown,
                                                            const std::string& name) {
  std::vector<TMemberCandidate> fits;
  const std::string prefix = shown.substr(0, shown.find('*'));
  // Six digits or more narrow the register through the phone index; fewer (a statement showing
  // only "2547******78") leave the members whose names agree to be checked digit by digit.
  auto q = prefix.size() >= 6
               ? conn_.Prepare(
                     "SELECT id, member_no, full_name, phone_no FROM members WHERE phone_no >= :lo "
                     "AND phone_no < :hi AND" STILL_IN_THE_GROUP " ORDER BY member_no;")
               : conn_.Prepare(
                     "SELECT id, member_no, full_name, phone_no FROM members WHERE full_name LIKE "
                     "'%' || :word || '%' ESCAPE '\\' AND" STILL_IN_THE_GROUP " ORDER BY member_no;");
  if (prefix.size() >= 6)
    q.Bind(":lo", prefix).Bind(":hi", prefix + "\x7f");
  else
    q.Bind(":word", SearchWord(name));
  for (q.Open(); !q.Eof(); q.Next())
    if (tandaro::ledger::PhoneFits(shown, q.Text("phone_no")))
      fits.push_back({q.Int("id"), q.Text("member_no"), q.Text("full_name")});
  return fits;
}

std::vector<TMemberCandidate> TChamaDB::MembersByName(const std::string& name) {
  std::vector<TMemberCandidate> fits;
  auto q = conn_.Prepare(
      "SELECT id, member_no, full_name FROM members WHERE full_name LIKE '%' || :word || '%' "
      "ESCAPE '\\' AND" STILL_IN_THE_GROUP " ORDER BY member_no;");
  for (q.Bind(":word", SearchWord(name)).Open(); !q.Eof(); q.Next())
    if (tandaro::ledger::NamesAgree(name, q.Text("full_name")))
      fits.push_back({q.Int("id"), q.Text("member_no"), q.Text("full_name")});
  return fits;
}

TStatementVerdict TChamaDB::JudgeStatementRow(const TStatementRow& row) {
  if (!row.problem.empty()) return {TRowVerdict::kUnreadable, row.problem, {}};
  if (const auto why = NotAMemberPayment(row)) return {TRowVerdict::kNotMemberPayment, *why, {}};
  if (IsStatementCodeRecorded(row.receiptNo))
    return {TRowVerdict::kAlreadyImported, "The receipt " + row.receiptNo + " is recorded already.",
            {}};

  if (const std::string memberNo = MemberNoOfReference(row.accountRef); !memberNo.empty()) {
    auto q = conn_.Prepare("SELECT id, member_no, full_name FROM members WHERE member_no = :m AND"
                           STILL_IN_THE_GROUP ";");
    q.Bind(":m", memberNo).Open();
    if (!q.Eof())
      return Decide({{q.Int("id"), q.Text("member_no"), q.Text("full_name")}},
                    "The account reference names", "");
  }

  if (!row.payerPhone.empty()) {
    std::vector<TMemberCandidate> byPhone = MembersByPhoneShown(row.payerPhone, row.payerName);
    // A phone shown whole is the member's own, as the template import reads it.
    if (row.payerPhone.find('*') == std::string::npos && byPhone.size() == 1)
      return Decide(byPhone, "The phone " + row.payerPhone + " is", "");
    std::vector<TMemberCandidate> agreeing;
    for (const TMemberCandidate& m : byPhone)
      if (tandaro::ledger::NamesAgree(row.payerName, m.fullName)) agreeing.push_back(m);
    if (!agreeing.empty())
      return Decide(agreeing, "The phone " + row.payerPhone + " and the name " + row.payerName + " fit",
                    "The phone " + row.payerPhone + " and the name " + row.payerName +
                        " fit more than one member:");
  }

  if (!row.payerName.empty()) {
    std::vector<TMemberCandidate> byName = MembersByName(row.payerName);
    if (!byName.empty())
      return Decide(byName, "Only one member's name fits " + row.payerName + ":",
                    "More than one member's name fits " + row.payerName + ":");
  }
  return {TRowVerdict::kUnmatched, "No member's number, phone or name fits: parked when imported.",
          {}};
}
