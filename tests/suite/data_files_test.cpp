// The framework's JSON files: what a damaged or missing file reads as, that writes are whole and
// need the manager lock, and that a file for secrets is private to this user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "suite/core/data_files.h"
#include "tests/support/temp_dir.h"

using namespace tandaro::suite;
using tandaro::test::TempDir;

namespace {

class DataFilesTest : public ::testing::Test {
 protected:
  TempDir dir_;
  TOrvaneManager manager_{"tandaro", "Tandaro", dir_.path(), nullptr};
};

}  // namespace

TEST_F(DataFilesTest, EveryUnusableFileReadsAsTheOwnersDefault) {
  const TOrderedJson objectDefault = {{"enabled", true}};
  const TOrderedJson arrayDefault = TOrderedJson::array();
  const struct {
    const char* what;
    const char* content;  // null: no file
    bool array;
  } cases[] = {
      {"missing object file", nullptr, false},
      {"missing list file", nullptr, true},
      {"not JSON", "{\"enabled\": fal", false},
      {"empty file", "", false},
      {"an array where an object belongs", "[1,2]", false},
      {"an object where an array belongs", "{\"a\":1}", true},
      {"a bare number", "42", true},
      {"text after the value", "{\"a\":1} trailing", false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir_.File("data/f.json"));
    if (c.content) tandaro::test::WriteWholeFile(dir_.File("data/f.json"), c.content);
    auto held = manager_.Lock();
    const TOrderedJson& fallback = c.array ? arrayDefault : objectDefault;
    EXPECT_EQ(LoadDataFile(manager_, held, "f.json", fallback), fallback) << c.what;
  }

  // A folder where the file should be cannot be read either.
  std::filesystem::create_directory(dir_.File("data/folder.json"));
  auto held = manager_.Lock();
  EXPECT_EQ(LoadDataFile(manager_, held, "folder.json", objectDefault), objectDefault);
}

TEST_F(DataFilesTest, SaveReplacesTheFileWholeAndLoadReadsItBackInOrder) {
  auto held = manager_.Lock();
  TOrderedJson tickets = TOrderedJson::array();
  tickets.push_back({{"subject", "Printer"}, {"synced", false}, {"amount", 1.5}});
  SaveDataFile(manager_, held, kTicketsFile, tickets);
  SaveDataFile(manager_, held, kTicketsFile, TOrderedJson::array({tickets[0], tickets[0]}));
  const TOrderedJson back = LoadDataFile(manager_, held, kTicketsFile, TOrderedJson::array());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].begin().key(), "subject");  // member order kept
  EXPECT_EQ(back[1]["amount"], 1.5);
  // Nothing but the file itself is left in the folder (no temporary files).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.File("data")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(DataFilesTest, EveryFileSavedIsReadableByThisUserOnly) {
  auto held = manager_.Lock();
  // Even a file that an older save left readable by others is private once saved again.
  tandaro::test::WriteWholeFile(dir_.File("data/secret.json"), "{}");
  ::chmod(dir_.File("data/secret.json").c_str(), 0644);
  SaveDataFile(manager_, held, "secret.json", {{"key", "x"}});
  struct stat info {};
  ASSERT_EQ(::stat(dir_.File("data/secret.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(LoadDataFile(manager_, held, "secret.json", TOrderedJson::object())["key"], "x");
}

TEST_F(DataFilesTest, ReadingOrWritingWithoutTheManagersLockIsRefused) {
  TOrvaneManager other("other", "Other", dir_.path(), nullptr);
  auto otherLock = other.Lock();
  EXPECT_THROW(LoadDataFile(manager_, otherLock, "f.json", TOrderedJson::object()),
               std::logic_error);
  TOrvaneManager::TLock released = manager_.Lock();
  released.unlock();
  EXPECT_THROW(SaveDataFile(manager_, released, "f.json", TOrderedJson::object()),
               std::logic_error);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("data/f.json")));
}

TEST_F(DataFilesTest, AFailedSaveLeavesTheOldFileAndSaysSo) {
  auto held = manager_.Lock();
  SaveDataFile(manager_, held, "f.json", {{"v", 1}});
  // The data folder turned into a file: the temporary file cannot be made.
  std::filesystem::rename(dir_.File("data"), dir_.File("data.old"));
  tandaro::test::WriteWholeFile(dir_.File("data"), "not a folder");
  EXPECT_THROW(SaveDataFile(manager_, held, "f.json", {{"v", 2}}), std::runtime_error);
  std::filesystem::remove(dir_.File("data"));
  std::filesystem::rename(dir_.File("data.old"), dir_.File("data"));
  EXPECT_EQ(LoadDataFile(manager_, held, "f.json", TOrderedJson::object())["v"], 1);
}
