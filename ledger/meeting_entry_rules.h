// Internal to the ledger store: what recording a meeting entry does to a member's totals, shared
// by recording an entry and by reversing one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TChamaDB;

namespace tandaro::ledger {

// A kind naming a welfare payout ("WELFARE" or "PAYOUT" in any letter case), read up to any NUL
// character as the totals' SQL reads it; any other kind is a fine.
bool IsWelfarePayout(const std::string& kind);
// The same test in SQL, over the kind column named by `kind`.
#define IS_WELFARE_PAYOUT_SQL(kind) \
  "(UPPER(" kind ") LIKE '%WELFARE%' OR UPPER(" kind ") LIKE '%PAYOUT%')"

// Whether the entry adds its amount to the member's fines paid: a fine of a registered member
// not marked UNPAID.
bool RaisesFinesPaid(const std::string& kind, int64_t memberId, const std::string& status);

struct MeetingEntry {
  std::string date;
  int64_t memberId = 0;
  std::string memberName, kind;
  double amount = 0;
  std::string status, notes;
  std::string madeBy;  // who recorded it ("" for the treasurer)
  std::optional<int64_t> accountId;  // the account a payout left; none for the default
};

// Writes the entry, in the caller's open write transaction, together with what it does to the
// member's fines paid; returns the new entry's id. An SQL error throws.
int64_t WriteMeetingEntry(TChamaDB& db, const MeetingEntry& entry);

}  // namespace tandaro::ledger
