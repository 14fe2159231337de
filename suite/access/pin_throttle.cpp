/*
 * Keeps, per key, the times of recent wrong PINs and the end of any lock. IsLocked and
 * RecordWrongPin first drop what has expired by the current clock. The fifth wrong PIN still in
 * the window trades the list for a lock. RecordWrongPin does not look at a running lock itself, so
 * callers ask IsLocked first.
 */
#include "suite/access/pin_throttle.h"

#include "base/text_util.h"

namespace tandaro::suite::access {

std::string TPinThrottle::Key(const std::string& userId, bool fromThisComputer) {
  return tandaro::text::LowerAscii(tandaro::text::Trim(userId)) +
         (fromThisComputer ? "|this computer" : "|network");
}

void TPinThrottle::Expire(const std::string& key, Clock::time_point now) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return;
  TEntry& entry = found->second;
  while (!entry.wrongPins.empty() && now - entry.wrongPins.front() >= kWindow)
    entry.wrongPins.pop_front();
  if (entry.wrongPins.empty() && now >= entry.lockedUntil) entries_.erase(found);
}

bool TPinThrottle::IsLocked(const std::string& key) {
  const Clock::time_point now = clock_();
  Expire(key, now);
  const auto found = entries_.find(key);
  return found != entries_.end() && now < found->second.lockedUntil;
}

void TPinThrottle::RecordWrongPin(const std::string& key) {
  const Clock::time_point now = clock_();
  Expire(key, now);
  TEntry& entry = entries_[key];
  entry.wrongPins.push_back(now);
  if (static_cast<int>(entry.wrongPins.size()) >= kMaxWrongPins) {
    entry.lockedUntil = now + kLockTime;
    // Without this, the old five would still be in the window when the lock ends, and the next
    // wrong PIN would lock again at once.
    entry.wrongPins.clear();
  }
}

void TPinThrottle::Clear(const std::string& key) { entries_.erase(key); }

}  // namespace tandaro::suite::access
