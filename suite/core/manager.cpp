// The manager's identity, folders and state lock.
#include <stdexcept>

#include "base/text_util.h"
#include "platform/environment.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/process_exit.h"
#include "suite/core/helpers.h"
#include "suite/core/uorvane.h"

// Members are initialised in the order the class declares them, and later ones use earlier ones:
// the machine id takes appDir_ with its slash already added, the addresses take the normalised
// slug. Reordering those declarations would read strings not yet built.
TOrvaneManager::TOrvaneManager(std::string appSlug, std::string appName, std::string appDir,
                               ILedgerPort* ledger)
    : appSlug_(tandaro::text::LowerAscii(tandaro::text::Trim(appSlug))),
      appName_(tandaro::text::Trim(appName)),
      appDir_(tandaro::paths::WithTrailingSlash(appDir)),
      machineId_(ComputeMachineId(appDir_)),
      lanAddress_(tandaro::net::LanAddress()),
      addresses_(appSlug_),
      timing_(tandaro::suite::TScheduleTiming::FromEnvironment()),
      ledger_(ledger),
      exitProcess_(&tandaro::process::ExitNow),
      startUpdate_(&tandaro::process::StartInOwnSession) {
  for (const char* folder : {"data", "updates", "backups"}) {
    try {
      tandaro::paths::CreateFolderChain(appDir_ + folder);
    } catch (const std::exception&) {
      // Not reported here: the operation that needs the folder fails with its own message.
    }
    // Files an older version or a copy from elsewhere left readable by others.
    tandaro::paths::MakePrivate(appDir_ + folder);
  }
  // Started last, because the thread uses this object at once and needs its members built.
  scheduler_ = std::thread([this] { RunScheduler(); });
}

TOrvaneManager::~TOrvaneManager() {
  {
    // Set under the lock so a waiter cannot check stop_, miss the wake-up and sleep on. The block
    // ends before the join, since the scheduler needs lock_ to leave its wait.
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (scheduler_.joinable()) scheduler_.join();
  std::lock_guard<std::mutex> guard(oneShotsLock_);
  for (TOneShot& oneShot : oneShots_) oneShot.thread.join();
}

void TOrvaneManager::CheckHeld(const TLock& held) const {
  // Owning a lock is not enough: one taken on another manager's mutex is refused too.
  if (!held.owns_lock() || held.mutex() != &lock_)
    throw std::logic_error("The framework's state was reached without its lock.");
}

TOrvaneState& TOrvaneManager::State(const TLock& held) {
  CheckHeld(held);
  return state_;
}

std::string TOrvaneManager::ComputeMachineId(const std::string& appDir) {
  const char* const names[] = {"COMPUTERNAME", "HOSTNAME", "USER", "USERNAME"};
  std::string seed;
  for (const char* name : names) {
    // The separator is added even when a variable is missing, so positions stay fixed: with only
    // HOSTNAME "pc" and USER "ann" the loop gives "|pc|ann|", and appDir "/opt/a/" then makes it
    // "|pc|ann||/opt/a/".
    if (name != names[0]) seed += '|';
    seed += tandaro::environment::Value(name).value_or("");
  }
  seed += '|' + appDir;
  const std::string digest = tandaro::suite::Sha256Hex("ORVANE_HW|" + seed);
  return "ORM-" + tandaro::text::UpperAscii(digest.substr(0, 12));
}
