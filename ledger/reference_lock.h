// Internal to the ledger store: the lock on payment references. A code (an M-Pesa or bank
// confirmation code, a cheque number) is recorded once across receipts and the group's
// expenses, income and transfers, so the same money is never entered twice.
#pragma once

#include <string>

class TChamaDB;

namespace tandaro::ledger {

// True when no receipt and no expense, income or transfer holds the reference (trimmed, in
// capitals); otherwise false with the refusal naming the record that holds it.
bool ReferenceFree(TChamaDB& db, const std::string& ref, std::string& msg);

}  // namespace tandaro::ledger
