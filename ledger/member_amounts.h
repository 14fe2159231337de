// TMemberAmounts: an amount in KES per member id, for figures that are worked out over the whole
// register at once (the share-out payouts, the cover pledged as guarantor) and then shown row by
// row in a list of members.
#pragma once

#include <cstdint>
#include <unordered_map>

class TMemberAmounts {
 public:
  void Set(int64_t memberId, double kes) { amounts_[memberId] = kes; }
  // The member's amount; 0 for a member without one.
  double Get(int64_t memberId) const {
    const auto it = amounts_.find(memberId);
    return it == amounts_.end() ? 0.0 : it->second;
  }

 private:
  std::unordered_map<int64_t, double> amounts_;
};
