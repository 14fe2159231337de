// TPinThrottle: slows down PIN guessing. Wrong PINs are counted per staff user, once for every
// address of the network together (a guesser gains nothing by moving to another address) and
// apart from that for this computer (so a stranger on the network cannot lock the owner out of
// this computer); five within 15 minutes lock that pair out for 5 minutes. A correct PIN clears
// the count. Kept in the manager's state, so it is used with the manager lock held and forgotten
// on restart like the sessions.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>

namespace tandaro::suite::access {

class TPinThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxWrongPins = 5;
  static constexpr std::chrono::minutes kWindow{15};
  static constexpr std::chrono::minutes kLockTime{5};

  // The key of one user (id, any case) on this computer or from the network.
  static std::string Key(const std::string& userId, bool fromThisComputer);

  // Whether sign-ins for the key are refused now.
  bool IsLocked(const std::string& key);
  // Counts a wrong PIN; the fifth within the window starts the lock.
  void RecordWrongPin(const std::string& key);
  // Forgets the key's wrong PINs (after a correct one).
  void Clear(const std::string& key);

  // Replaces the clock (tests move time forward instead of waiting).
  void SetClock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }

 private:
  struct TEntry {
    std::deque<Clock::time_point> wrongPins;  // within the window, oldest first
    Clock::time_point lockedUntil{};
  };
  // Drops wrong PINs older than the window; forgets the key when nothing remains.
  void Expire(const std::string& key, Clock::time_point now);

  std::function<Clock::time_point()> clock_ = &Clock::now;
  std::map<std::string, TEntry> entries_;
};

}  // namespace tandaro::suite::access
