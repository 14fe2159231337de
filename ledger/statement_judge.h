// Judging the rows of a statement against the member register as it stands when the judge is
// made (the rules: ledger/statement_preview.h). The members still in the group are read once into
// memory, with indexes by member number, by the last two digits of the phone and by the words of
// the name, so each row is judged without reading the register again: a statement of tens of
// thousands of rows against a register of a hundred thousand members takes one read of the
// register, not one per row. Whether a receipt number is recorded is still asked of the ledger
// for every row, so a number posted earlier in the same import counts as imported.
//
// Make one judge per preview or import, with the request lock held; the register must not
// change while it is used.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ledger/statement_preview.h"
#include "ledger/statement_table.h"

class TChamaDB;

namespace tandaro::ledger {

class TStatementJudge {
 public:
  // Reads the register. An SQL error throws.
  explicit TStatementJudge(TChamaDB& db);

  // What importing the row would do, writing nothing.
  TStatementVerdict Judge(const TStatementRow& row);

 private:
  struct Member {
    TMemberCandidate candidate;
    std::string phone;
    std::string upperName;
  };
  using Indexes = std::vector<size_t>;  // positions in members_, in member number order

  // The members whose phone fits one shown with hidden digits; the members whose names agree
  // with `name`.
  std::vector<TMemberCandidate> ByPhoneShown(const std::string& shown, const std::string& name) const;
  std::vector<TMemberCandidate> ByName(const std::string& name) const;

  TChamaDB& db_;
  std::vector<Member> members_;  // in member number order
  std::unordered_map<std::string, size_t> byNumber_;
  std::unordered_map<std::string, Indexes> byPhoneTail_;  // the phone's last two digits
  std::unordered_map<std::string, Indexes> byWord_;       // the upper-case words of the name
};

}  // namespace tandaro::ledger
