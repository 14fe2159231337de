// What importing a statement would do with each of its rows, before anything is posted: the
// member a payment belongs to and why, the candidates when more than one member fits, and the
// rows that are no member's payment or are recorded already.
//
// A payment is matched, in this order:
//   1. by its account reference, when it names a member number (any case, spaces and "#"
//      ignored, a "-LOAN" ending allowed);
//   2. by the payer's phone as the statement shows it (the middle digits may be masked, as in
//      "254712***678") together with the payer's name agreeing with the member's;
//   3. by the payer's name alone, when exactly one member's name agrees with it.
// Names agree when every word of the shorter one is a word of the other (case aside) and the
// shorter has at least two words. Where two or more members fit a rule, the row is ambiguous and
// lists them: the treasurer chooses; nothing guesses between two members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tandaro::ledger {

enum class TRowVerdict {
  kMatched,
  kAmbiguous,
  kUnmatched,          // no member fits: parked when imported
  kNotMemberPayment,   // money out, a charge, a failed or cancelled transaction
  kAlreadyImported,    // its receipt number is on a receipt, parked, or released by a reversal
  kUnreadable,         // the row itself cannot be read (TStatementRow::problem)
};

// The verdict's name in answers: "matched", "ambiguous", "unmatched", "notMemberPayment",
// "alreadyImported", "unreadable".
const char* VerdictName(TRowVerdict verdict);

struct TMemberCandidate {
  int64_t id = 0;
  std::string memberNo;
  std::string fullName;
};

struct TStatementVerdict {
  TRowVerdict verdict = TRowVerdict::kUnmatched;
  std::string why;                        // how it matched, or why it is not posted
  std::vector<TMemberCandidate> members;  // the member matched, or the candidates
};

// The words of a name, in capitals, as the rules compare them.
std::vector<std::string> NameWords(const std::string& name);

// Whether two names agree as the rules above say.
bool NamesAgree(const std::string& a, const std::string& b);

// Whether the phone as a statement shows it ("254712***678": digits, "*" for hidden ones) can be
// the stored phone (254 form): the same length, and every shown digit the same.
bool PhoneFits(const std::string& shown, const std::string& stored);

}  // namespace tandaro::ledger
