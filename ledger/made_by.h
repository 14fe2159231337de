// Internal to the ledger store: who a record is written against. Receipts, loans, meeting
// entries and corrections keep the person who made them; the program's own user, the
// treasurer, when no staff member is signed in.
#pragma once

#include <string>

#include "base/text_util.h"

namespace tandaro::ledger {

inline std::string MadeBy(const std::string& who) {
  const std::string name = tandaro::text::Trim(who);
  return name.empty() ? "Treasurer" : name;
}

}  // namespace tandaro::ledger
