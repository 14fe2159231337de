// Files and folders the program makes are this user's only, and a folder left readable by others
// is tightened without following links out of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/file_modes.h"
#include "tests/support/temp_dir.h"

using tandaro::test::NotPrivate;
using tandaro::test::TempDir;

namespace {

// Uses lstat, so a link is examined itself and not its target. The mask drops the file type and
// keeps the permission bits. If the call fails, the zeroed struct makes the result 0 after the
// failure is recorded.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

}  // namespace

TEST(PrivateFiles, WhatTheProgramMakesIsPrivateWhateverTheUmask) {
  TempDir dir;
  // The umask belongs to the whole process and is put back below. Until then the checks are
  // expectations, since a failed assertion would return early and leave it at 0 for later tests.
  const mode_t old = ::umask(0);  // the widest the system would allow
  tandaro::paths::CreateFolderChain(dir.File("a/b/c"));
  EXPECT_TRUE(tandaro::paths::WriteFileAtomically(dir.File("a/b/c/ledger.json"), "{}"));
  // Neither folder exists yet: the write has to make both, and they must be private too.
  EXPECT_TRUE(tandaro::paths::WriteFileAtomically(dir.File("new/folder/x.csv"), "a,b"));
  tandaro::paths::EnsurePrivateFile(dir.File("a/db.sqlite3"));
  ::umask(old);
  EXPECT_EQ(NotPrivate(dir.File("a")), std::vector<std::string>{});
  EXPECT_EQ(NotPrivate(dir.File("new")), std::vector<std::string>{});
  // A script keeps its owner's right to run it.
  ASSERT_TRUE(tandaro::paths::WriteFileAtomically(dir.File("a/run.sh"), "#!/bin/sh\n",
                                                  tandaro::paths::FileAccess::kOwnerProgram));
  EXPECT_EQ(ModeOf(dir.File("a/run.sh")), 0700u);
}

TEST(PrivateFiles, EnsuringAPrivateFileKeepsAnExistingOnesContent) {
  TempDir dir;
  tandaro::test::WriteWholeFile(dir.File("db.sqlite3"), "rows");
  // Opening the file in a way that truncates it would empty a database already in use.
  tandaro::paths::EnsurePrivateFile(dir.File("db.sqlite3"));
  EXPECT_EQ(tandaro::test::ReadWholeFile(dir.File("db.sqlite3")), "rows");
}

TEST(PrivateFiles, MakePrivateTightensEveryDepthButNotWhatALinkPointsAt) {
  TempDir dir;
  tandaro::test::WriteWholeFile(dir.File("outside.txt"), "x");
  ::chmod(dir.File("outside.txt").c_str(), 0644);
  ::mkdir(dir.File("data").c_str(), 0755);
  ::mkdir(dir.File("data/old").c_str(), 0775);
  // Group and others lose all rights and the owner's stay as they were: 0755 becomes 0700, 0644
  // becomes 0600.
  const struct {
    const char* name;
    mode_t before;
    unsigned after;
  } files[] = {{"data/tandaro.sqlite3", 0644, 0600},
               {"data/orvane_rbac.json", 0666, 0600},
               {"data/old/apply_update.sh", 0755, 0700},
               {"data/already.json", 0600, 0600}};
  for (const auto& f : files) {
    tandaro::test::WriteWholeFile(dir.File(f.name), "x");
    ::chmod(dir.File(f.name).c_str(), f.before);
  }
  ASSERT_EQ(::symlink(dir.File("outside.txt").c_str(), dir.File("data/link").c_str()), 0);

  tandaro::paths::MakePrivate(dir.File("data"));
  for (const auto& f : files) EXPECT_EQ(ModeOf(dir.File(f.name)), f.after) << f.name;
  // Covers the folders as well, which began as 0755 and 0775 and are not in the table.
  EXPECT_EQ(NotPrivate(dir.File("data")), std::vector<std::string>{});
  // chmod follows links, so applying it to data/link would have changed this file.
  EXPECT_EQ(ModeOf(dir.File("outside.txt")), 0644u);
  tandaro::paths::MakePrivate(dir.File("missing"));  // nothing to do, no throw
  EXPECT_FALSE(tandaro::paths::FolderExists(dir.File("missing")));
}
