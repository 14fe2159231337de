// ILedgerPort: what the framework may ask of the ledger without knowing its store. A framework
// step that must not overlap a ledger request (swapping the database file on a restore, ending
// the process for an update, posting a receipt for a payment) runs through RunExclusive.
#pragma once

#include <functional>

class ILedgerPort {
 public:
  virtual ~ILedgerPort() = default;

  // Runs the step with the ledger's request lock held: no ledger request is mid-way while it
  // runs, and none starts until it returns. Never call it with the manager's lock held.
  virtual void RunExclusive(const std::function<void()>& step) = 0;
};
