// The manager's background work: the scheduler thread (the backup schedule every tick, 20 s
// unless the environment shortens it (schedule_timing.h), and a maker-service round every third
// tick) and one-shot rounds 1.2 s after start-up or an update check. Every wait is on the
// manager's condition variable, so a stop is answered at once instead of after the current
// wait; the destructor joins every thread it started.
#include "suite/core/uorvane.h"

namespace {

constexpr int kScheduleRoundsPerMakerRound = 3;
constexpr std::chrono::milliseconds kOneShotDelay{1200};

// Clears the busy flag when a round ends, whichever way it ends.
class TRoundGuard {
 public:
  explicit TRoundGuard(TOrvaneManager& manager) : manager_(manager) {}
  ~TRoundGuard() {
    auto held = manager_.Lock();
    manager_.State(held).syncBusy = false;
  }

 private:
  TOrvaneManager& manager_;
};

}  // namespace

bool TOrvaneManager::WaitForStop(std::chrono::milliseconds time) {
  TLock held(lock_);
  return wake_.wait_for(held, time, [this] { return stop_; });
}

void TOrvaneManager::RunScheduler() {
  int rounds = 0;
  while (!WaitForStop(timing_.tick)) {
    ++rounds;
    // A failing feature must not end the schedule: its error is dropped and the loop goes on.
    try {
      CheckBackupSchedule();
      if (rounds < kScheduleRoundsPerMakerRound) continue;
      rounds = 0;
      CloudSyncTick();
    } catch (...) {
    }
  }
}

void TOrvaneManager::StartOneShotRound() {
  std::lock_guard<std::mutex> guard(oneShotsLock_);
  for (auto it = oneShots_.begin(); it != oneShots_.end();) {
    if (*it->done) {
      it->thread.join();
      it = oneShots_.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, done] {
    if (!WaitForStop(kOneShotDelay)) {
      try {
        CloudSyncTick();
      } catch (...) {
        // Like the scheduler's rounds: a failed round is dropped, the program goes on.
      }
    }
    *done = true;
  });
  oneShots_.push_back({std::move(thread), std::move(done)});
}

bool TOrvaneManager::CloudSyncTick() {
  {
    TLock held = Lock();
    if (state_.syncBusy) return false;
    state_.syncBusy = true;
  }
  TRoundGuard guard(*this);
  ResendUnsentTickets();
  PushTeamSyncIfEnabled();
  CheckForUpdate();
  return true;
}
