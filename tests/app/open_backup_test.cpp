// The archive opener of the built program: "tandaro --open-backup <archive> --to <folder>"
// writes the archive's files without starting the server, and refuses a wrong password or a
// damaged archive with the restore's own messages, writing nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "base/base64.h"
#include "platform/process.h"
#include "suite/backup/archive.h"
#include "suite/core/digest.h"
#include "suite/core/helpers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

namespace {

using namespace tandaro::test;

// The password is not among the arguments: the program gets it from TANDARO_BACKUP_PASSPHRASE, so
// a ScopedEnv must be alive when this is called.
tandaro::process::ProcessResult OpenBackup(const std::string& archive, const std::string& folder) {
  return tandaro::process::RunProcess(DistDir() + "/tandaro",
                                      {"--open-backup", archive, "--to", folder}, 30000);
}

}  // namespace

TEST(OpenBackup, WritesTheArchivesFilesOrRefusesWithTheRestoreMessages) {
  TempDir dir;
  // The extra pair of braces around the file entry makes "files" an array of one object; without
  // it the pairs would become a single object. The digest, the Base64 data and the text read back
  // at the end must all come from the same bytes.
  const std::string manifest =
      nlohmann::json{{"magic", "ORVANE_BACKUP_ARCHIVE_V1"}, {"appSlug", "tandaro"},
                     {"createdAt", "2025-03-05 14:07:33"},
                     {"files", {{{"name", "orvane_rbac.json"}, {"kind", "json"},
                                 {"sha256", tandaro::suite::Sha256Hex("{\"enabled\":false}")},
                                 {"dataBase64", tandaro::Base64Encode("{\"enabled\":false}")}}}}}
          .dump();
  const std::string archive = tandaro::suite::backup::SealArchive(manifest, "Harambee-2025");
  WriteWholeFile(dir.File("good.orvbkp"), archive);
  WriteWholeFile(dir.File("cut.orvbkp"), archive.substr(0, 60));

  {
    // The block ends this override before the correct password is set below.
    ScopedEnv pass("TANDARO_BACKUP_PASSPHRASE", "Harambee-2026");
    const auto wrong = OpenBackup(dir.File("good.orvbkp"), dir.File("out"));
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.output, "Incorrect backup password or damaged backup file.");
  }
  // From here the password is right, so the cut archive is refused for its length (at most 60
  // bytes) and not for its password.
  ScopedEnv pass("TANDARO_BACKUP_PASSPHRASE", "Harambee-2025");
  const auto cut = OpenBackup(dir.File("cut.orvbkp"), dir.File("out"));
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_EQ(cut.output, "This backup file appears incomplete.");
  // This has to come before the successful run, which creates the folder; it covers both refusals,
  // since they were given the same one.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));

  const auto opened = OpenBackup(dir.File("good.orvbkp"), dir.File("out"));
  EXPECT_EQ(opened.exitCode, 0) << opened.output;
  EXPECT_EQ(ReadWholeFile(dir.File("out/orvane_rbac.json")), "{\"enabled\":false}");
  // An empty folder argument gives exit code 2, apart from the 1 of a refused archive, even though
  // archive and password are good.
  EXPECT_EQ(OpenBackup(dir.File("good.orvbkp"), "").exitCode, 2);
}
