// Judging a statement's rows against the register read once (ledger/statement_judge.h).
#include "ledger/statement_judge.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

#include "base/text_util.h"
#include "ledger/udb.h"

using tandaro::text::EqualsIgnoreCaseAscii;
using tandaro::text::LowerAscii;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace tandaro::ledger {
namespace {

// Why a row is no member's payment; nothing when it can be one.
std::optional<std::string> NotAMemberPayment(const TStatementRow& row) {
  if (!row.status.empty() && !EqualsIgnoreCaseAscii(row.status, "Completed"))
    return "The transaction is " + row.status + ", not completed.";
  if (row.withdrawn > 0) return std::string("Money out, not a payment received.");
  if (LowerAscii(row.details).find("charge") != std::string::npos)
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

// The word of a name most likely to narrow a search, in capitals: its longest.
std::string SearchWord(const std::string& name) {
  std::string longest;
  for (const std::string& w : NameWords(name))
    if (w.size() > longest.size()) longest = w;
  return longest;
}

bool TwoDigitsAtEnd(const std::string& text) {
  return text.size() >= 2 && std::isdigit(static_cast<unsigned char>(text.back())) &&
         std::isdigit(static_cast<unsigned char>(text[text.size() - 2]));
}

}  // namespace

TStatementJudge::TStatementJudge(TChamaDB& db) : db_(db) {
  // Members who have left are never matched: their payments are parked, as the import parks them.
  for (auto q = db.OpenQuery(
           "SELECT id, member_no, full_name, phone_no FROM members WHERE NOT EXISTS (SELECT 1 "
           "FROM member_departures d WHERE d.member_id = members.id) ORDER BY member_no;");
       !q.Eof(); q.Next()) {
    Member m{{q.Int("id"), q.Text("member_no"), q.Text("full_name")}, q.Text("phone_no"), ""};
    m.upperName = UpperAscii(m.candidate.fullName);
    const size_t at = members_.size();
    byNumber_.emplace(m.candidate.memberNo, at);
    if (m.phone.size() >= 2) byPhoneTail_[m.phone.substr(m.phone.size() - 2)].push_back(at);
    std::vector<std::string> words = NameWords(m.candidate.fullName);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (const std::string& w : words) byWord_[w].push_back(at);
    members_.push_back(std::move(m));
  }
}

std::vector<TMemberCandidate> TStatementJudge::ByPhoneShown(const std::string& shown,
                                                            const std::string& name) const {
  // Six digits or more before the hidden ones narrow the register to the phones that begin with
  // them; fewer (a statement showing only "2547******78") to the members whose names hold the
  // payer's longest word.
  const std::string prefix = shown.substr(0, shown.find('*'));
  const std::string word = SearchWord(name);
  std::vector<TMemberCandidate> fits;
  auto consider = [&](const Member& m) {
    const bool narrowed = prefix.size() >= 6 ? m.phone.compare(0, prefix.size(), prefix) == 0
                                             : m.upperName.find(word) != std::string::npos;
    if (narrowed && PhoneFits(shown, m.phone)) fits.push_back(m.candidate);
  };
  // A phone fits only when its last two digits are the ones shown, when they are shown.
  if (TwoDigitsAtEnd(shown)) {
    const auto found = byPhoneTail_.find(shown.substr(shown.size() - 2));
    if (found != byPhoneTail_.end())
      for (size_t at : found->second) consider(members_[at]);
  } else {
    for (const Member& m : members_) consider(m);
  }
  return fits;
}

std::vector<TMemberCandidate> TStatementJudge::ByName(const std::string& name) const {
  // Names that agree share a word, so the members sharing one are all there is to check.
  Indexes pool;
  for (const std::string& w : NameWords(name)) {
    const auto found = byWord_.find(w);
    if (found != byWord_.end()) pool.insert(pool.end(), found->second.begin(), found->second.end());
  }
  std::sort(pool.begin(), pool.end());
  pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
  const std::string word = SearchWord(name);
  std::vector<TMemberCandidate> fits;
  for (size_t at : pool) {
    const Member& m = members_[at];
    if (m.upperName.find(word) != std::string::npos && NamesAgree(name, m.candidate.fullName))
      fits.push_back(m.candidate);
  }
  return fits;
}

TStatementVerdict TStatementJudge::Judge(const TStatementRow& row) {
  if (!row.problem.empty()) return {TRowVerdict::kUnreadable, row.problem, {}};
  if (const auto why = NotAMemberPayment(row)) return {TRowVerdict::kNotMemberPayment, *why, {}};
  if (db_.IsStatementCodeRecorded(row.receiptNo))
    return {TRowVerdict::kAlreadyImported, "The receipt " + row.receiptNo + " is recorded already.",
            {}};

  if (const std::string memberNo = MemberNoOfReference(row.accountRef); !memberNo.empty()) {
    const auto found = byNumber_.find(memberNo);
    if (found != byNumber_.end())
      return Decide({members_[found->second].candidate}, "The account reference names", "");
  }

  if (!row.payerPhone.empty()) {
    std::vector<TMemberCandidate> byPhone = ByPhoneShown(row.payerPhone, row.payerName);
    // A phone shown whole is the member's own, as the template import reads it.
    if (row.payerPhone.find('*') == std::string::npos && byPhone.size() == 1)
      return Decide(byPhone, "The phone " + row.payerPhone + " is", "");
    std::vector<TMemberCandidate> agreeing;
    for (const TMemberCandidate& m : byPhone)
      if (NamesAgree(row.payerName, m.fullName)) agreeing.push_back(m);
    if (!agreeing.empty())
      return Decide(agreeing, "The phone " + row.payerPhone + " and the name " + row.payerName + " fit",
                    "The phone " + row.payerPhone + " and the name " + row.payerName +
                        " fit more than one member:");
  }

  if (!row.payerName.empty()) {
    std::vector<TMemberCandidate> byName = ByName(row.payerName);
    if (!byName.empty())
      return Decide(byName, "Only one member's name fits " + row.payerName + ":",
                    "More than one member's name fits " + row.payerName + ":");
  }
  return {TRowVerdict::kUnmatched, "No member's number, phone or name fits: parked when imported.",
          {}};
}

}  // namespace tandaro::ledger
