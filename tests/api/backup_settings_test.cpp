// The backup settings over real HTTP: what the configuration request stores, the status answer
// (archives, drives, never the passphrase), the schedule check, the download and the folder
// chooser run through a recording stand-in for zenity.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/base64.h"
#include "tests/api/backup_fixture.h"

using namespace tandaro::test;

namespace {

// Whole seconds since 1970, the unit of nextBackupEpoch. The tests compare the two with a few
// seconds' tolerance, because time passes between the server's reading of the clock and this one.
int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Hands the answer back unchecked, since some callers expect a refusal.
ApiAnswer SaveConfig(BackupServer& bs, const OJson& body) {
  return ApiPost(bs.ts(), "/api/orvane/backup/config", body);
}

// Reads the file anew on each call, so it shows what was stored and not what an answer claimed.
// Text that is not JSON throws here and fails the test.
OJson StoredConfig(BackupServer& bs) {
  return OJson::parse(ReadWholeFile(bs.Data("orvane_backup_config.json")));
}

}  // namespace

// Values outside the limits are corrected and answered with 200, not refused.
TEST(BackupConfig, StoresWhatTheRequestCarriesWithinItsLimits) {
  BackupServer bs;
  struct Case {
    OJson body;
    const char* member;
    OJson stored;
  };
  // The cases run in order on one server, so each meets what the last one stored. "monthly" comes
  // after "weekly" and gives "daily", and "ten" comes after 365 and gives 30: a value that cannot
  // be used falls back to the default and does not keep the old setting. Numbers are pulled to the
  // nearest limit, 1 to 3 and 1000 to 365.
  const std::vector<Case> cases = {
      {{{"interval", " Weekly "}}, "interval", "weekly"},
      {{{"interval", "monthly"}}, "interval", "daily"},
      {{{"keepCount", 1}}, "keepCount", 3},
      {{{"keepCount", 1000}}, "keepCount", 365},
      {{{"keepCount", "ten"}}, "keepCount", 30},
      {{{"localFolder", "  "}}, "localFolder", bs.ts().appDir().File("backups")},
      {{{"networkFolder", " /mnt/share "}}, "networkFolder", "/mnt/share"},
      {{{"cloudEmail", " Treasurer@Chama.KE "}}, "cloudEmail", "treasurer@chama.ke"},
  };
  for (const Case& c : cases) {
    const ApiAnswer a = SaveConfig(bs, c.body);
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(StoredConfig(bs)[c.member], c.stored) << c.body.dump();
  }
}

TEST(BackupConfig, AutomaticBackupsNeedAPassphraseAndMoveTheNextRun) {
  BackupServer bs;
  // Creates the configuration file, so that there is something to compare with after the refusal,
  // and sets the daily interval that the check of 86400 seconds relies on.
  ASSERT_EQ(SaveConfig(bs, {{"interval", "daily"}}).status, 200);
  const std::string before = ReadWholeFile(bs.Data("orvane_backup_config.json"));
  ExpectRefusal(SaveConfig(bs, {{"enabled", true}, {"keepCount", 9}}), 422,
                "Set a backup password (at least 4 characters) before turning on automatic "
                "backups.");
  // Byte for byte the same: the keepCount of 9 that came with the refused request was not stored
  // on its own either.
  EXPECT_EQ(ReadWholeFile(bs.Data("orvane_backup_config.json")), before);

  // Stores the passphrase in a request of its own. The next one turns the schedule on with what is
  // already kept.
  ASSERT_EQ(SaveConfig(bs, {{"passphrase", kBackupPassphrase}}).status, 200);
  const ApiAnswer on = SaveConfig(bs, {{"enabled", true}, {"passphrase", ""}});
  ASSERT_EQ(on.status, 200) << on.raw;
  EXPECT_EQ(on.json["config"]["passphraseConfigured"], true);
  const int64_t next = StoredConfig(bs)["nextBackupEpoch"];
  // One day is 24 * 60 * 60 = 86400 seconds, counted from the moment the schedule is turned on.
  EXPECT_NEAR(static_cast<double>(next - UnixNow()), 86400, 5);
  EXPECT_FALSE(on.json["config"]["nextBackupAt"].get<std::string>().empty());

  const ApiAnswer off = SaveConfig(bs, {{"enabled", false}});
  EXPECT_EQ(off.json["config"]["nextBackupAt"], "");
  EXPECT_EQ(StoredConfig(bs)["nextBackupEpoch"], 0);
  EXPECT_EQ(off.raw.find(kBackupPassphrase), std::string::npos);
}

// Starts from a hand-written file with the passphrase in plain text and checks that it counts as
// configured, that saving something unrelated seals it, and that it still opens a new archive.
TEST(BackupConfig, APlainPassphraseFromAnOlderFileIsUsedAndSealedOnTheNextSave) {
  BackupServer bs;
  WriteWholeFile(bs.Data("orvane_backup_config.json"),
                 "{\"passphrase\":\"old-plain-pass\",\"keepCount\":5}");
  EXPECT_EQ(bs.Status()["config"]["passphraseConfigured"], true);
  ASSERT_EQ(SaveConfig(bs, {{"interval", "hourly"}}).status, 200);
  const std::string stored = ReadWholeFile(bs.Data("orvane_backup_config.json"));
  EXPECT_EQ(stored.find("old-plain-pass"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(bs.Data("orvane_backup_config.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Still the same passphrase underneath: a run without one uses it.
  const ApiAnswer run = bs.RunNow({});
  ASSERT_EQ(run.status, 200) << run.raw;
  // The check is the EXPECT inside OpenedManifest, which fails if the archive does not open with
  // this passphrase; the manifest itself is not needed.
  OpenedManifest(ReadWholeFile(run.json["localPath"]), "old-plain-pass");
}

TEST(BackupSchedule, ADueRunStartsAndTheNextTimeMovesOn) {
  BackupServer bs;
  WriteWholeFile(bs.Data("orvane_backup_config.json"),
                 OJson{{"enabled", true}, {"interval", "hourly"}, {"passphrase", kBackupPassphrase},
                       {"nextBackupEpoch", 0}}
                     .dump());
  // Calls the check directly, so the test need not wait for a timer. A next time of 0 lies in the
  // past and counts as due.
  bs.ts().program().Manager().CheckBackupSchedule();
  const OJson after = StoredConfig(bs);
  // The next run is counted from now and not from the old time, which would have given 3600, a
  // moment in 1970 and due again at once.
  EXPECT_NEAR(static_cast<double>(after["nextBackupEpoch"].get<int64_t>() - UnixNow()), 3600, 5);
  EXPECT_EQ(after["lastBackupStatus"], "ok");
  const OJson log = OJson::parse(ReadWholeFile(bs.Data("orvane_notifications.json")));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["title"], "Tandaro — Chama, SACCO, Loans & Dividends Scheduled Backup Saved");
  OpenedManifest(ReadWholeFile(after["lastBackupFile"]));

  // Not due again until the hour has passed; switched off, never.
  bs.ts().program().Manager().CheckBackupSchedule();
  EXPECT_EQ(OJson::parse(ReadWholeFile(bs.Data("orvane_notifications.json"))).size(), 1u);
  OJson off = StoredConfig(bs);
  // One second after the start of 1970 is long overdue, so the switch is all that can hold this
  // run back.
  off["nextBackupEpoch"] = 1;
  off["enabled"] = false;
  WriteWholeFile(bs.Data("orvane_backup_config.json"), off.dump());
  bs.ts().program().Manager().CheckBackupSchedule();
  EXPECT_EQ(OJson::parse(ReadWholeFile(bs.Data("orvane_notifications.json"))).size(), 1u);
}

// Each value is tried at both places that set the next time: saving the settings and finishing a
// scheduled run.
TEST(BackupSchedule, TheEnvironmentMayShortenTheIntervalAndNothingElseDoes) {
  struct Case {
    const char* value;  // ORVANE_BACKUP_INTERVAL_SECONDS, unset when null
    int64_t seconds;    // between runs of an hourly schedule
  };
  // Spaces around a number are fine, but the whole text must be a number above zero. "0", "-4" and
  // "2x" leave the hour as it is.
  const Case cases[] = {{nullptr, 3600}, {"5", 5}, {" 7 ", 7}, {"", 3600}, {"0", 3600},
                        {"-4", 3600},    {"2x", 3600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    // Declared ahead of the server, so the variable is in place before the server is built.
    ScopedEnv interval("ORVANE_BACKUP_INTERVAL_SECONDS",
                       c.value ? std::optional<std::string>(c.value) : std::nullopt);
    BackupServer bs;
    ASSERT_EQ(SaveConfig(bs, {{"enabled", true}, {"interval", "hourly"},
                              {"passphrase", kBackupPassphrase}})
                  .status,
              200);
    EXPECT_NEAR(static_cast<double>(StoredConfig(bs)["nextBackupEpoch"].get<int64_t>() - UnixNow()),
                static_cast<double>(c.seconds), 2);
    OJson due = StoredConfig(bs);
    due["nextBackupEpoch"] = 1;
    // Writes a time long past straight into the file, so the check below finds a run due without
    // waiting for the interval to pass.
    WriteWholeFile(bs.Data("orvane_backup_config.json"), due.dump());
    bs.ts().program().Manager().CheckBackupSchedule();
    const OJson after = StoredConfig(bs);
    EXPECT_EQ(after["lastBackupStatus"], "ok");
    EXPECT_NEAR(static_cast<double>(after["nextBackupEpoch"].get<int64_t>() - UnixNow()),
                static_cast<double>(c.seconds), 2);
  }
}

TEST(BackupStatus, ListsArchivesOnceAndTheDrivesOfThisUser) {
  // The test counts the drives exactly, so the home folder, the OneDrive variable and the user
  // name are all set here and the drives of whoever runs it stay out of the list.
  TempDir home;
  for (const char* folder : {"Dropbox", "OneDrive", "Nextcloud-not"})
    std::filesystem::create_directories(home.File(folder));
  ScopedEnv homeEnv("HOME", home.path());
  // The same folder that lies in the home folder, named a second time and with a slash at the end.
  // It must still be listed once, and without the slash.
  ScopedEnv oneDrive("OneDrive", home.File("OneDrive/"));
  ScopedEnv user("USER", "nobody-here");
  BackupServer bs;
  const std::string backups = bs.ts().appDir().File("backups/");
  WriteWholeFile(backups + "tandaro_20250301_090000.orvbkp", "x");
  WriteWholeFile(backups + "tandaro_20250302_090000.orvbkp", "xy");
  WriteWholeFile(backups + "duka_20250303_090000.orvbkp", "xyz");
  // Makes the network folder the same as the local one. The three archives can then be found
  // twice, and the list must have 3 entries and not 6.
  ASSERT_EQ(ApiPost(bs.ts(), "/api/orvane/backup/config", {{"networkFolder", backups}}).status, 200);

  const OJson status = bs.Status();
  EXPECT_EQ(Keys(status), (std::vector<std::string>{"ok", "config", "backups", "detectedDrives"}));
  EXPECT_EQ(Keys(status["config"]),
            (std::vector<std::string>{"enabled", "interval", "localFolder", "networkFolder",
                                      "remoteCloudEnabled", "cloudEmail", "lastCloudBackupAt",
                                      "passphraseConfigured", "passphraseMask", "keepCount",
                                      "lastBackupAt", "lastBackupStatus", "lastBackupMessage",
                                      "lastBackupFile", "nextBackupAt", "notificationsEnabled"}));
  EXPECT_EQ(status["config"]["passphraseMask"], "");
  EXPECT_EQ(status["config"]["lastBackupStatus"], "never");
  ASSERT_EQ(status["backups"].size(), 3u);
  // This app's archives come first, newest on top. The one of the other app is last although its
  // date, 3 March, is the latest of the three.
  EXPECT_EQ(status["backups"][0]["fileName"], "tandaro_20250302_090000.orvbkp");
  EXPECT_EQ(status["backups"][0]["sizeBytes"], 2);
  EXPECT_EQ(status["backups"][0]["location"], "On This Device");
  EXPECT_EQ(status["backups"][2]["fileName"], "duka_20250303_090000.orvbkp");
  EXPECT_EQ(status["backups"][2]["matchesApp"], false);
  EXPECT_EQ(status["backups"][1]["matchesApp"], true);

  const OJson& drives = status["detectedDrives"];
  // The variable and the folder give one OneDrive, Dropbox is the second, and "Nextcloud-not" is
  // no match, as a name has to fit whole.
  ASSERT_EQ(drives.size(), 2u) << drives.dump();
  EXPECT_EQ(drives[0]["name"], "OneDrive");
  EXPECT_EQ(drives[0]["root"], home.File("OneDrive"));
  EXPECT_EQ(drives[0]["path"], home.File("OneDrive/Orvane Backups/tandaro"));
  EXPECT_EQ(drives[1]["name"], "Dropbox");
}

TEST(BackupDownload, ServesOnlyArchivesOfTheConfiguredFolders) {
  BackupServer bs;
  TempDir network;
  ASSERT_EQ(ApiPost(bs.ts(), "/api/orvane/backup/config", {{"networkFolder", network.path()}}).status, 200);
  WriteWholeFile(network.File("tandaro_20250301_090000.orvbkp"), "network copy");
  WriteWholeFile(bs.ts().appDir().File("backups/tandaro_20250302_090000.orvbkp"), "local copy");
  // This file is really there, so it is refused for its name and not because it cannot be found.
  WriteWholeFile(bs.ts().appDir().File("backups/tandaro.zip"), "zip");

  // The first name would lead to the live database in the data folder, and the second hides its
  // slash as %2F, which is decoded before the name is checked. Both get 422, while a well-formed
  // name with no file behind it gets 404 below.
  for (const char* bad : {"../data/tandaro.sqlite3", "..%2Ftandaro_20250301_090000.orvbkp",
                          "tandaro.zip", "", "backups/..orvbkp"})
    ExpectRefusal(ApiGet(bs.ts(), std::string("/api/orvane/backup/download?file=") + bad), 422,
                  "Invalid backup filename.");
  ExpectRefusal(ApiGet(bs.ts(), "/api/orvane/backup/download?file=tandaro_19990101_000000.orvbkp"),
                404, "Backup archive file not found on disk.");

  const ApiAnswer network1 = ApiGet(bs.ts(), "/api/orvane/backup/download?file=tandaro_20250301_090000.orvbkp");
  ASSERT_EQ(network1.status, 200) << network1.raw;
  EXPECT_EQ(Keys(network1.json), (std::vector<std::string>{"ok", "fileName", "sizeBytes", "dataBase64"}));
  EXPECT_EQ(network1.json["dataBase64"], tandaro::Base64Encode("network copy"));
  // A leading folder is dropped and just the file name is looked up in the configured folders, so
  // /x/ need not exist.
  const ApiAnswer local = ApiGet(bs.ts(), "/api/orvane/backup/download?file=/x/tandaro_20250302_090000.orvbkp");
  EXPECT_EQ(local.json["dataBase64"], tandaro::Base64Encode("local copy"));
  EXPECT_EQ(local.json["fileName"], "tandaro_20250302_090000.orvbkp");
}

TEST(BackupPickFolder, RunsTheChooserAndReadsItsAnswer) {
  TempDir bin;
  const std::string script = bin.File("zenity");
  ScopedEnv path("PATH", bin.path() + ":" + std::string(::getenv("PATH")));
  BackupServer bs;
  const std::string initial = bs.ts().appDir().File("backups");
  const auto pick = [&] {
    return ApiPost(bs.ts(), "/api/orvane/backup/pick-folder", OJson{{"initialPath", initial}});
  };
  // The script adds each argument it gets to a file, one to a line, and then prints the chosen
  // folder as zenity does. The line break that echo adds must be gone from the path in the answer.
  WriteWholeFile(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> " + bin.File("args") +
                             "; done\necho '/media/usb/Chama Backups'\n");
  ::chmod(script.c_str(), 0755);
  ApiAnswer chosen = pick();
  EXPECT_EQ(chosen.raw, "{\"ok\":true,\"path\":\"/media/usb/Chama Backups\"}");
  const std::string args = ReadWholeFile(bin.File("args"));
  EXPECT_NE(args.find("--file-selection\n--directory\n"), std::string::npos) << args;
  // The starting folder was sent without a slash at the end and has to reach the chooser with one.
  EXPECT_NE(args.find("--filename=" + initial + "/\n"), std::string::npos) << args;

  // Zenity ends with 1 when the user cancels, and prints no path.
  WriteWholeFile(script, "#!/bin/sh\nexit 1\n");
  EXPECT_EQ(pick().raw, "{\"ok\":false,\"cancelled\":true}");
  std::filesystem::remove(script);
  // Leaves nothing but the now empty folder on the path, so no installed zenity can open a window.
  // A missing chooser is answered just like a cancelled one.
  ScopedEnv emptyPath("PATH", bin.path());
  EXPECT_EQ(pick().raw, "{\"ok\":false,\"cancelled\":true}");
}
