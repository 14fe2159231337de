// The staff document under SIGKILL: the built program is killed at random moments while a
// client saves users and roles as fast as it is answered. After each kill the file must hold
// one whole save — the last one answered or the one in flight — and the program must start on
// it again with the same sign-ins working.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

namespace {

using namespace tandaro::test;
using OrderedJson = nlohmann::ordered_json;

// The owner with PIN 1234 and `generation` staff users, each named after the generation, so a
// file mixing two saves would show two names.
OrderedJson SaveBody(int generation) {
  OrderedJson users = OrderedJson::array(
      {{{"id", "usr-admin"}, {"name", "Owner"}, {"username", "admin"}, {"roleId", "admin"}}});
  for (int i = 0; i < 40; ++i) {
    users.push_back({{"id", "usr-" + std::to_string(i)},
                     {"name", "Generation " + std::to_string(generation)},
                     {"username", "staff" + std::to_string(i)},
                     {"roleId", "cashier"}});
  }
  return {{"enabled", true}, {"adminPin", "1234"}, {"users", users}};
}

TEST(AccessCrash, KilledDuringSavesLeavesOneWholeDocument) {
  TempDir dir;
  const std::string appDir = dir.File("app") + "/";
  std::filesystem::copy(DistDir(), appDir, std::filesystem::copy_options::recursive);
  std::mt19937_64 rng(std::random_device{}());
  HeadlessProgram program(appDir);

  int generation = 0;
  for (int round = 0; round < 10; ++round) {
    ASSERT_TRUE(program.Start()) << "round " << round;
    if (round == 0) {
      OrderedJson first = SaveBody(0);
      first["users"][0]["pin"] = "1234";
      ASSERT_EQ(HttpPost(program.Url("/api/orvane/rbac/save"), first.dump()).status, 200);
    }
    // The program must read what the last round left: the owner signs in with the same PIN.
    const HttpAnswer login =
        HttpPost(program.Url("/api/orvane/rbac/login"), R"({"username":"admin","pin":"1234"})");
    ASSERT_EQ(login.status, 200) << "round " << round << ": " << login.body;

    std::atomic<bool> stop{false};
    std::atomic<int> answered{generation};
    std::thread client([&] {
      for (int g = generation + 1; !stop; ++g) {
        if (HttpPost(program.Url("/api/orvane/rbac/save"), SaveBody(g).dump()).status == 200)
          answered = g;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 400));
    program.Kill();
    stop = true;
    client.join();

    const auto text = tandaro::paths::ReadWholeFile(appDir + "data/orvane_rbac.json");
    ASSERT_TRUE(text);
    const OrderedJson stored = OrderedJson::parse(*text, nullptr, false);
    ASSERT_TRUE(stored.is_object()) << "round " << round << " left a damaged file";
    const std::string name = stored["users"][1]["name"];
    for (size_t i = 1; i < stored["users"].size(); ++i)
      ASSERT_EQ(stored["users"][i]["name"], name) << "round " << round << " mixed two saves";
    const int kept = std::stoi(name.substr(name.find(' ') + 1));
    EXPECT_GE(kept, answered.load()) << "an answered save was lost";
    EXPECT_LE(kept, answered.load() + 1);
    generation = kept;
  }
}

}  // namespace
