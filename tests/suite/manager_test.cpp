// The manager itself: its identity and folders, the machine id, the lock that guards its state,
// the rule that keeps two maker-service rounds apart, and a stop that does not wait for the
// background threads' long sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "suite/core/uorvane.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using tandaro::test::ScopedEnv;
using tandaro::test::TempDir;

TEST(Manager, IdentityIsCleanedAndItsFoldersAreMade) {
  TempDir dir;
  const std::string appDir = dir.File("app");  // no trailing "/"
  TOrvaneManager manager("  TanDaro \n", "\t Tandaro ledger  ", appDir, nullptr);
  EXPECT_EQ(manager.AppSlug(), "tandaro");
  EXPECT_EQ(manager.AppName(), "Tandaro ledger");
  EXPECT_EQ(manager.AppDir(), appDir + "/");
  for (const char* folder : {"data", "updates", "backups"})
    EXPECT_TRUE(std::filesystem::is_directory(appDir + "/" + folder)) << folder;
  // The machine id is seeded with the folder as the manager keeps it (with its "/").
  EXPECT_EQ(manager.MachineId(), TOrvaneManager::ComputeMachineId(appDir + "/"));
}

TEST(Manager, MachineIdIsTheDigestOfTheAccountComputerAndFolder) {
  ScopedEnv computer("COMPUTERNAME", "PC1");
  ScopedEnv user("USERNAME", "ann");
  ScopedEnv host("HOSTNAME", std::nullopt);
  ScopedEnv login("USER", std::nullopt);
  // SHA-256 of "ORVANE_HW|PC1|||ann|/t/" begins 37c640ae966d.
  EXPECT_EQ(TOrvaneManager::ComputeMachineId("/t/"), "ORM-37C640AE966D");
  EXPECT_NE(TOrvaneManager::ComputeMachineId("/u/"), "ORM-37C640AE966D");  // moved: a new id
}

TEST(Manager, TheStateIsReachedOnlyWithItsOwnLock) {
  TempDir dir;
  TOrvaneManager manager("tandaro", "Tandaro", dir.path(), nullptr);
  TOrvaneManager other("other", "Other", dir.path(), nullptr);
  {
    auto held = manager.Lock();
    const TOrvaneState& state = manager.State(held);
    EXPECT_EQ(state.updateStatus, "up_to_date");
    EXPECT_EQ(state.latestVersion, "1.2.0");
    EXPECT_EQ(state.hardwareCache, "{\"printers\":[],\"modems\":[]}");
    EXPECT_FALSE(state.syncBusy);
  }
  auto wrong = other.Lock();
  EXPECT_THROW(manager.State(wrong), std::logic_error);
}

TEST(Manager, ASecondMakerRoundWhileOneRunsReturnsAtOnceAndLeavesTheFlag) {
  TempDir dir;
  TOrvaneManager manager("tandaro", "Tandaro", dir.path(), nullptr);
  {
    auto held = manager.Lock();
    manager.State(held).syncBusy = true;  // a round is running
  }
  EXPECT_FALSE(manager.CloudSyncTick());
  {
    // The round that returned at once must not clear the running round's flag.
    auto held = manager.Lock();
    EXPECT_TRUE(manager.State(held).syncBusy);
    manager.State(held).syncBusy = false;
  }
  EXPECT_TRUE(manager.CloudSyncTick());
  auto held = manager.Lock();
  EXPECT_FALSE(manager.State(held).syncBusy);  // cleared when the round ended
}

TEST(Manager, StopsAtOnceWithBothBackgroundThreadsWaiting) {
  TempDir dir;
  auto manager = std::make_unique<TOrvaneManager>("tandaro", "Tandaro", dir.path(), nullptr);
  manager->StartOneShotRound();  // waiting its 1.2 s
  manager->StartOneShotRound();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the scheduler mid-wait
  const auto started = std::chrono::steady_clock::now();
  manager.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
}
