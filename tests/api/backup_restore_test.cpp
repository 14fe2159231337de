// Backups and restores over real HTTP on a live ledger that keeps serving: the archive a run
// writes, every refusal of a restore (nothing changes), and a restore onto a ledger that moved
// on after its backup, served at once without a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/base64.h"
#include "platform/paths.h"
#include "suite/core/digest.h"
#include "tests/api/backup_fixture.h"
#include "tests/support/file_modes.h"

using namespace tandaro::test;
using tandaro::Base64Encode;
using tandaro::suite::HexEncode;
using tandaro::suite::Sha256Bytes;
using tandaro::suite::backup::SealArchive;

namespace {

// Posts an M-Pesa receipt of 500 shillings in shares for the member and hands back the number the
// server gave it. The status check is an EXPECT because gtest's ASSERT macros need a function
// returning void, so a failed post marks the test as failed and the code still runs on.
std::string PostReceipt(TestServer& ts, int64_t member, const std::string& ref) {
  const ApiAnswer a = ApiPost(ts, "/api/receipt",
                              {{"memberId", member}, {"paymentMode", "MPESA"}, {"refCode", ref},
                               {"sharesKES", 500}});
  EXPECT_EQ(a.status, 200) << a.raw;
  return a.json.value("receiptNo", "");
}

// Reads the receipt numbers straight from the database file through QueryOne, on a second
// connection, so it sees what was really written and not what the server says. SQLite joins them
// into one text, "A,B", which the loop cuts apart again: "A" from 0 up to the comma at 1, then "B"
// from 2 to the end.
std::vector<std::string> ReceiptNos(const std::string& dbPath) {
  std::vector<std::string> nos;
  const std::string all = QueryOne(dbPath, "SELECT group_concat(receipt_no, ',') FROM member_receipts");
  size_t start = 0;
  // group_concat over an empty table gives NULL, which QueryOne turns into "(none)". Without this
  // test an empty table would come back as one receipt called "(none)".
  while (all != "(none)" && start <= all.size()) {
    const size_t comma = all.find(',', start);
    // After the last comma find gives npos. The length npos - start is then still larger than what
    // is left, and substr cuts it to the end of the text.
    nos.push_back(all.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return nos;
}

}  // namespace

// Follows one run from its answer to the file on disk, then into the opened manifest and the
// database packed in it, and last to the traces the run leaves in the configuration, the status
// and the notifications.
TEST(BackupRun, WritesASealedArchiveOfTheLiveLedgerAndFrameworkFiles) {
  BackupServer bs;
  AddMember(bs.ts(), "M001", "Wanjiru Kamau", 1500);
  WriteWholeFile(bs.Data("orvane_rbac.json"), "{\"enabled\":false}");
  // A file of the same data folder that does not belong in a backup. The count of 2 further down,
  // the staff file and the database, shows that it was left out.
  WriteWholeFile(bs.Data("notes.txt"), "not packed");

  // downloadBase64 asks for the archive itself in the answer. It comes as the last member,
  // dataBase64, and must be the same bytes as the file at localPath.
  const ApiAnswer a = bs.RunNow({{"passphrase", kBackupPassphrase}, {"downloadBase64", true}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (std::vector<std::string>{"ok", "fileName", "localPath", "networkPath",
                                                    "networkSaved", "cloudSaved", "cloudError",
                                                    "packedFiles", "sizeBytes", "status",
                                                    "message", "dataBase64"}));
  const std::string fileName = a.json["fileName"];
  // regex_match has to match the whole name: the app's slug, eight digits, six digits and the
  // ending, with nothing before or after.
  EXPECT_TRUE(std::regex_match(fileName, std::regex("tandaro_[0-9]{8}_[0-9]{6}\\.orvbkp")));
  EXPECT_EQ(a.json["localPath"], bs.ts().appDir().File("backups/" + fileName));
  EXPECT_EQ(a.json["status"], "ok");
  EXPECT_EQ(a.json["message"], "Backup saved safely on this device (" + fileName + ").");
  EXPECT_EQ(a.json["packedFiles"], 2);
  const std::string archive = ReadWholeFile(a.json["localPath"]);
  EXPECT_EQ(a.json["sizeBytes"], archive.size());
  EXPECT_EQ(a.json["dataBase64"], Base64Encode(archive));

  const OJson manifest = OpenedManifest(archive);
  EXPECT_EQ(manifest["appSlug"], "tandaro");
  EXPECT_EQ(manifest["version"], "1.2.0");
  // An ASSERT, because the lines below index entries 0 and 1 and must not run on a shorter array.
  // The entries are expected in name order, the staff file ahead of the database.
  ASSERT_EQ(manifest["files"].size(), 2u);
  EXPECT_EQ(manifest["files"][0]["name"], "orvane_rbac.json");
  EXPECT_EQ(manifest["files"][1]["name"], "tandaro.sqlite3");
  EXPECT_EQ(manifest["files"][1]["kind"], "sqlite");
  // The snapshot is a whole database holding the member, though the ledger keeps it open.
  TempDir copy;
  std::string db;
  ASSERT_TRUE(tandaro::Base64Decode(manifest["files"][1]["dataBase64"].get<std::string>(), db));
  // The unpacked bytes go into a folder of their own, so that SQLite opens them as a database with
  // nothing from the ledger's data folder beside it.
  WriteWholeFile(copy.File("snap.sqlite3"), db);
  EXPECT_EQ(QueryOne(copy.File("snap.sqlite3"), "SELECT full_name FROM members"), "Wanjiru Kamau");

  // The passphrase is kept for scheduled runs, sealed, in an owner-only file; never shown.
  const std::string config = ReadWholeFile(bs.Data("orvane_backup_config.json"));
  EXPECT_EQ(config.find(kBackupPassphrase), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(bs.Data("orvane_backup_config.json").c_str(), &info), 0);
  // The mask drops the file type bits that stat also puts in st_mode. What stays must be exactly
  // read and write for the owner.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const OJson status = bs.Status();
  EXPECT_EQ(status.dump().find(kBackupPassphrase), std::string::npos);
  // The mask has eight asterisks while the passphrase has thirteen characters, so it does not give
  // the length away.
  EXPECT_EQ(status["config"]["passphraseMask"], "********");
  EXPECT_EQ(status["config"]["lastBackupStatus"], "ok");
  EXPECT_EQ(status["backups"][0]["fileName"], fileName);
  const OJson log = OJson::parse(ReadWholeFile(bs.Data("orvane_notifications.json")));
  EXPECT_EQ(log[0]["title"], "Tandaro — Chama, SACCO, Loans & Dividends Backup Saved");
  EXPECT_EQ(log[0]["kind"], "backup");
}

// Three outcomes of a run: refused before anything is stored, failed because the local folder
// cannot be written, and done with a warning because just the second copy failed.
TEST(BackupRun, RefusalsAndDestinationFailures) {
  BackupServer bs;
  // Five characters with the spaces but three without them, so the length must be counted after
  // trimming. The missing configuration file below shows that the refused passphrase was not
  // stored either.
  ExpectRefusal(bs.RunNow({{"passphrase", " abc "}}), 422,
                "Enter a backup password of at least 4 characters.");
  EXPECT_FALSE(std::filesystem::exists(bs.Data("orvane_backup_config.json")));

  // A plain file where a folder is needed makes creating "a-file/backups" fail for every user,
  // root included, which a folder without write permission would not.
  WriteWholeFile(bs.ts().appDir().File("a-file"), "x");
  const std::string blocked = bs.ts().appDir().File("a-file/backups");
  ExpectRefusal(bs.RunNow({{"passphrase", kBackupPassphrase}, {"localFolder", blocked}}), 500,
                "Could not save backup to " + blocked + " (Could not create directory: " +
                    blocked + ").");
  // A failed run is recorded too, so the status page can show it and not just the caller who got
  // the 500.
  EXPECT_EQ(bs.Status()["config"]["lastBackupStatus"], "error");

  // Names no local folder and still has to succeed, which it could not if the blocked folder of
  // the run before were in use. An unreachable network folder costs a warning and not the backup,
  // since the local copy is already there.
  const ApiAnswer warned = bs.RunNow({{"passphrase", kBackupPassphrase}, {"networkFolder", blocked}});
  ASSERT_EQ(warned.status, 200) << warned.raw;
  EXPECT_EQ(warned.json["status"], "warning");
  EXPECT_EQ(warned.json["networkPath"], "");
  EXPECT_EQ(warned.json["networkSaved"], false);
  EXPECT_EQ(warned.json["message"], "Saved on this device (" + warned.json["fileName"].get<std::string>() +
                                        "), but your Drive / shared folder was unreachable: "
                                        "Could not create directory: " + blocked);
}

// Sends one bad restore after another to the same server and checks after each that the member
// count, the staff file and the safety copy show no trace of it.
TEST(BackupRestore, EveryRefusalLeavesTheLedgerAsItWas) {
  BackupServer bs;
  AddMember(bs.ts(), "M001", "Wanjiru Kamau", 1500);
  // With no passphrase given or stored (a run stores the one it used).
  ExpectRefusal(bs.Restore({{"passphrase", "abc"}, {"filePath", "/x/tandaro_1.orvbkp"}}), 422,
                "Enter your backup password to unlock and restore this backup.");
  const std::string archivePath = bs.RunNow().json["localPath"];
  const std::string archive = ReadWholeFile(archivePath);
  // Joins after the backup, so the ledger has two members and the archive one. A restore that went
  // through by mistake would bring the count in the loop below down from 2 to 1.
  AddMember(bs.ts(), "M002", "Otieno Odhiambo", 800);
  // This file exists and can be read, so its refusal below comes from its not being an archive and
  // not from a missing file.
  WriteWholeFile(bs.ts().appDir().File("backups/ledger.txt"), "x");

  // Builds a properly sealed archive with a chosen app slug and a chosen digest for its second
  // file. The first entry would turn Staff Access on if it were written. With a wrong digest on
  // zz.json, the missing orvane_rbac.json in the loop shows that the whole manifest is checked
  // before its first file is written.
  const auto manifest = [](const std::string& slug, const std::string& sha) {
    OJson m = {{"magic", "ORVANE_BACKUP_ARCHIVE_V1"}, {"appSlug", slug}, {"createdAt", "2025-03-05 14:07:33"},
               {"files", {{{"name", "orvane_rbac.json"}, {"kind", "json"}, {"sha256", ""},
                           {"dataBase64", Base64Encode("{\"enabled\":true}")}},
                          {{"name", "zz.json"}, {"kind", "json"}, {"sha256", sha},
                           {"dataBase64", Base64Encode("{}")}}}}};
    return Base64Encode(SealArchive(m.dump(), kBackupPassphrase));
  };
  struct Case {
    OJson body;
    long status;
    std::string error;
  };
  // The cases follow a restore inward: decoding the upload, finding the file, unsealing it, then
  // the app it belongs to and the digests. The statuses differ by stage: 422 for a request or
  // content that does not fit, 404 for a path that gives no archive, 403 for one that does not
  // open. The wrong passphrase differs from the right one in its last digit.
  const std::vector<Case> cases = {
      {{{"passphrase", kBackupPassphrase}, {"dataBase64", "not base64!"}}, 422,
       "Uploaded backup file could not be decoded."},
      {{{"passphrase", kBackupPassphrase}}, 422,
       "Select a saved backup from the list or choose a backup file to restore."},
      {{{"passphrase", kBackupPassphrase}, {"filePath", archivePath + ".gone"}}, 404,
       "Selected backup archive file could not be read from folder."},
      {{{"passphrase", kBackupPassphrase}, {"filePath", bs.ts().appDir().File("backups/ledger.txt")}},
       404, "Selected backup archive file could not be read from folder."},
      {{{"passphrase", kBackupPassphrase}, {"filePath", bs.ts().appDir().File("backups")}}, 404,
       "Selected backup archive file could not be read from folder."},
      {{{"passphrase", "Harambee-2026"}, {"filePath", archivePath}}, 403,
       "Incorrect backup password or damaged backup file."},
      {{{"passphrase", kBackupPassphrase}, {"dataBase64", Base64Encode(ReadWholeFile(bs.Data("tandaro.sqlite3")))}},
       403, "This file is not a valid Orvane backup copy."},
      {{{"passphrase", kBackupPassphrase}, {"dataBase64", Base64Encode(archive.substr(0, 73))}}, 403,
       "This backup file appears incomplete."},
      {{{"passphrase", kBackupPassphrase}, {"dataBase64", manifest("duka", "")}}, 422,
       "This backup belongs to 'duka' and cannot be restored into 'tandaro'."},
      {{{"passphrase", kBackupPassphrase}, {"dataBase64", manifest("tandaro", std::string(64, 'f'))}},
       422, "Backup file appears damaged or incomplete (zz.json)."},
  };
  for (const Case& c : cases) {
    // ExpectRefusal compares the raw answer, so an extra member or a changed word in the error
    // fails as well.
    ExpectRefusal(bs.Restore(c.body), c.status, c.error);
    EXPECT_EQ(bs.State()["kpis"]["memberCount"], 2) << c.error;
    EXPECT_FALSE(std::filesystem::exists(bs.Data("orvane_rbac.json"))) << c.error;
    // The safety copy is made when a restore really begins, as the test of a successful one shows.
    // Its absence means the refusal came before that point.
    EXPECT_FALSE(std::filesystem::exists(bs.Data("tandaro.sqlite3.pre_restore.bak"))) << c.error;
  }
}

// A database entry that passes its digest but is no database inside (a header and then noise)
// is refused, not reported as restored while nothing changed.
TEST(BackupRestore, ADamagedDatabaseImageIsRefused) {
  BackupServer bs;
  AddMember(bs.ts(), "M001", "Wanjiru Kamau", 1500);
  // The header of an SQLite file is 16 bytes: these 15 characters and a zero byte. The zero is
  // added by hand because the length given stops just before the literal's own.
  std::string image = std::string("SQLite format 3", 15) + '\0';
  // Fills the 16 bytes up to 4096 with 4080 letters, running from a to z over and over. The size
  // looks like a database page but the content makes no sense as one.
  for (int i = 0; image.size() < 4096; ++i) image += static_cast<char>('a' + i % 26);
  // The digest is taken from the bad image itself, so the digest check passes and the refusal has
  // to come from the attempt to use the database.
  const OJson manifest = {
      {"magic", "ORVANE_BACKUP_ARCHIVE_V1"}, {"appSlug", "tandaro"},
      {"files", {{{"name", "tandaro.sqlite3"}, {"kind", "sqlite"},
                  {"sha256", HexEncode(Sha256Bytes(image))}, {"dataBase64", Base64Encode(image)}}}}};
  ExpectRefusal(bs.Restore({{"passphrase", kBackupPassphrase},
                            {"dataBase64", Base64Encode(SealArchive(manifest.dump(), kBackupPassphrase))}}),
                500,
                "Could not restore your records (tandaro.sqlite3): The backup's tables do not fit the "
                "open ledger, so it was left unchanged. Stop the program and open the backup with "
                "--open-backup instead.");
  EXPECT_EQ(bs.State()["kpis"]["memberCount"], 1);
}

// The backup holds two members and one receipt, and by the time of the restore the ledger has
// three and two. The checks compare the served state, the database file, the staff file and the
// safety copy with whichever of these two moments each must show.
TEST(BackupRestore, OntoALiveLedgerThatMovedOn) {
  BackupServer bs;
  TestServer& ts = bs.ts();
  const int64_t wanjiru = AddMember(ts, "M001", "Wanjiru Kamau", 1500);
  AddMember(ts, "M002", "Otieno Odhiambo", 800);
  const std::string first = PostReceipt(ts, wanjiru, "QAB1");
  WriteWholeFile(bs.Data("orvane_rbac.json"), "{\"enabled\":false}");
  const ApiAnswer backup = bs.RunNow();
  ASSERT_EQ(backup.status, 200) << backup.raw;

  // The ledger moves on: a member joins, the earlier receipt's money is joined by a later one.
  AddMember(ts, "M003", "Achieng Atieno", 300);
  // The number given here is kept because the restore takes this receipt away, and the next one
  // posted should then get the same number again.
  const std::string later = PostReceipt(ts, wanjiru, "QAB2");
  // The extra member tells the two staff files apart: enabled is false in both, so that value
  // alone could not show which one is in place.
  WriteWholeFile(bs.Data("orvane_rbac.json"), "{\"enabled\":false,\"autoLockMinutes\":5}");

  // The uploaded archive wins over a file path that does not exist.
  const ApiAnswer a = bs.Restore({{"passphrase", kBackupPassphrase},
                                  {"dataBase64", Base64Encode(ReadWholeFile(backup.json["localPath"]))},
                                  {"filePath", "/nowhere/x.orvbkp"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (std::vector<std::string>{"ok", "restoredFiles", "backupCreatedAt",
                                                    "backupVersion", "message"}));
  // The database and the staff file, the two entries packed by the run above.
  EXPECT_EQ(a.json["restoredFiles"], 2);
  EXPECT_EQ(a.json["message"], "Backup (" + a.json["backupCreatedAt"].get<std::string>() +
                                   ") restored safely!");

  // Served at once by the running program: the later member and receipt are gone...
  const OJson state = bs.State();
  EXPECT_EQ(state["kpis"]["memberCount"], 2);
  EXPECT_EQ(state["kpis"]["receiptCount"], 1);
  // The staff file is the backup's, with the restore recorded in its log.
  const OJson staff = OJson::parse(ReadWholeFile(bs.Data("orvane_rbac.json")));
  EXPECT_EQ(staff["enabled"], false);
  EXPECT_FALSE(staff.contains("autoLockMinutes"));
  // This request carried no sign-in token and the entry names the Treasurer. With a signed-in
  // owner the entry carries that person's name, as a later test shows.
  EXPECT_EQ(staff["auditLog"][0]["event"],
            "Restored backup taken " + a.json["backupCreatedAt"].get<std::string>() + " by Treasurer");
  // ...and numbering continues from the backup's counters.
  EXPECT_EQ(PostReceipt(ts, wanjiru, "QAB3"), later);
  // Read on a connection of its own, so the receipt posted after the restore must have reached the
  // database file the server is meant to be using.
  EXPECT_EQ(ReceiptNos(bs.Data("tandaro.sqlite3")), (std::vector<std::string>{first, later}));

  // The safety copy holds the ledger as it was just before the restore.
  const std::string safety = bs.Data("tandaro.sqlite3.pre_restore.bak");
  // Three members and QAB2 as the newest receipt are the state before the restore. QAB3, posted
  // since, must not appear, as the copy is not written to afterwards.
  EXPECT_EQ(QueryOne(safety, "SELECT count(*) FROM members"), "3");
  EXPECT_EQ(QueryOne(safety, "SELECT ref_code FROM member_receipts ORDER BY id DESC LIMIT 1"), "QAB2");
  const OJson log = OJson::parse(ReadWholeFile(bs.Data("orvane_notifications.json")));
  // The newest entry comes first in the log, ahead of the one the backup run left.
  EXPECT_EQ(log[0]["body"], "Restored 2 record file(s) from backup taken " +
                                a.json["backupCreatedAt"].get<std::string>() + ".");

  // Everything the run and the restore wrote is this user's only, the staff file included.
  for (const char* folder : {"data", "backups", "updates"})
    EXPECT_EQ(NotPrivate(ts.appDir().File(folder)), std::vector<std::string>{}) << folder;
}

// Two ways of not being a database, each with its own message: 15 bytes, too short for even the
// 16-byte header, and 200 bytes with no such header.
TEST(BackupRestore, ACopyThatIsNoDatabaseLeavesTheLedgerUntouched) {
  BackupServer bs;
  AddMember(bs.ts(), "M001", "Wanjiru Kamau", 1500);
  struct Case {
    std::string bytes;
    std::string error;
  };
  for (const Case& c : {Case{"SQLite format 3", "Backup copy appears incomplete."},
                        Case{std::string(200, 'x'), "Backup copy could not be opened."}}) {
    // No appSlug and no sha256 here. An archive without them is not refused for that, so the bytes
    // get as far as the restore step, whose message is the one expected.
    const OJson m = {{"magic", "ORVANE_BACKUP_ARCHIVE_V1"},
                     {"files", {{{"name", "tandaro.sqlite3"}, {"kind", "sqlite"},
                                 {"dataBase64", Base64Encode(c.bytes)}}}}};
    ExpectRefusal(bs.Restore({{"passphrase", kBackupPassphrase},
                              {"dataBase64", Base64Encode(SealArchive(m.dump(), kBackupPassphrase))}}),
                  500, "Could not restore your records (tandaro.sqlite3): " + c.error);
    EXPECT_EQ(bs.State()["kpis"]["memberCount"], 1);
  }
}

// A copy whose tables cannot be filled in place (a later layout with one more column) would have
// to replace the file under the ledger's open connection: it is refused and the ledger goes on
// as it was.
TEST(BackupRestore, ACopyOfAnotherLayoutIsRefusedWithoutTouchingTheLedger) {
  BackupServer bs;
  AddMember(bs.ts(), "M001", "Wanjiru Kamau", 1500);
  // No staff file was written in this test, so the database is entry 0 here and not entry 1 as in
  // the first test.
  const OJson manifest = OpenedManifest(ReadWholeFile(bs.RunNow().json["localPath"]));
  std::string db;
  ASSERT_TRUE(tandaro::Base64Decode(manifest["files"][0]["dataBase64"].get<std::string>(), db));
  TempDir dir;
  WriteWholeFile(dir.File("later.sqlite3"), db);
  {
    sqlite3* later = nullptr;
    sqlite3_open(dir.File("later.sqlite3").c_str(), &later);
    // Leaving WAL mode puts the changes into the main file, which is read back whole below; a -wal
    // file beside it would be missed. The added row gives the copy two members, so a count of 1
    // afterwards shows that nothing was copied over.
    ASSERT_EQ(sqlite3_exec(later,
                           "PRAGMA journal_mode=DELETE; ALTER TABLE members ADD COLUMN photo TEXT;"
                           "INSERT INTO members (member_no, full_name, joined_at, photo) "
                           "VALUES ('M009', 'Njeri Wambui', '2025-03-05', 'p.png');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the file is read back, so that SQLite is finished with it by then.
    sqlite3_close(later);
  }
  // Sealed again without a digest, since the one from the backup would no longer match the altered
  // bytes and the refusal would then come from the digest check.
  const OJson m = {{"magic", "ORVANE_BACKUP_ARCHIVE_V1"},
                   {"files", {{{"name", "tandaro.sqlite3"}, {"kind", "sqlite"},
                               {"dataBase64", Base64Encode(ReadWholeFile(dir.File("later.sqlite3")))}}}}};
  const ApiAnswer a = bs.Restore({{"passphrase", kBackupPassphrase},
                                  {"dataBase64", Base64Encode(SealArchive(m.dump(), kBackupPassphrase))}});
  ExpectRefusal(a, 500,
                "Could not restore your records (tandaro.sqlite3): The backup's tables do not fit "
                "the open ledger, so it was left unchanged. Stop the program and open the backup "
                "with --open-backup instead.");
  EXPECT_EQ(bs.State()["kpis"]["memberCount"], 1);
  // The line above asks the running server. This one reads the file on its own connection, so a
  // file swapped underneath the server would be noticed as well.
  EXPECT_EQ(QueryOne(bs.Data("tandaro.sqlite3"), "SELECT count(*) FROM members"), "1");
}

// A restore keeps the staff audit log made since the backup and records itself in it; one that
// would turn Staff Access off asks first, and says so when it has.
TEST(BackupRestore, TheAuditLogOutlivesARestoreThatAsksBeforeTurningStaffAccessOff) {
  BackupServer bs;
  TestServer& ts = bs.ts();
  const int64_t wanjiru = AddMember(ts, "M001", "Wanjiru Kamau", 1500);
  // Staff Access is off in this file when the backup is taken. Restoring it over a ledger where
  // Staff Access is on is what has to be confirmed.
  WriteWholeFile(bs.Data("orvane_rbac.json"), "{\"enabled\":false}");
  const ApiAnswer backup = bs.RunNow();
  ASSERT_EQ(backup.status, 200) << backup.raw;

  const OJson owner = {{"name", "Admin / Owner"}, {"username", "admin"}, {"roleId", "admin"},
                       {"pin", "1234"}};
  // OJson::array makes the list of one user explicit, because plain braces around a single object
  // may be read as that object itself.
  const ApiAnswer on = ApiPost(ts, "/api/orvane/rbac/save",
                               {{"enabled", true}, {"users", OJson::array({owner})}});
  ASSERT_EQ(on.status, 200) << on.raw;
  const ApiAnswer signedIn =
      ApiPost(ts, "/api/orvane/rbac/login", {{"username", "admin"}, {"pin", "1234"}});
  ASSERT_EQ(signedIn.status, 200) << signedIn.raw;
  const std::string token = signedIn.json.value("token", "");
  // Staff Access is on by now, so the request carries the token from signing in. This receipt came
  // after the backup: the count stays 1 while the restore is only asked about and drops to 0 once
  // it is done.
  ASSERT_EQ(ApiPost(ts, "/api/receipt", {{"memberId", wanjiru}, {"paymentMode", "Cash"},
                                         {"sharesKES", 100}, {"_orvToken", token}})
                .status,
            200);
  const OJson restore = {{"passphrase", kBackupPassphrase},
                         {"filePath", backup.json["localPath"]},
                         {"_orvToken", token}};

  // A 409 is a question and not a final refusal. The staffAccessOff member lets a caller tell it
  // from other conflicts without reading the text.
  const ApiAnswer asked = bs.Restore(restore);
  EXPECT_EQ(asked.status, 409);
  EXPECT_EQ(asked.json["staffAccessOff"], true);
  EXPECT_EQ(asked.json["error"],
            "This backup was taken before Staff Access was turned on: restoring it turns Staff "
            "Access off, and anyone at this computer can then change the books. Restore it "
            "anyway?");
  EXPECT_EQ(bs.State()["kpis"]["receiptCount"], 1);  // nothing restored

  // The same request with one member added, so the confirmation alone must account for the
  // different outcome.
  OJson confirmed = restore;
  confirmed["confirmStaffAccessOff"] = true;
  const ApiAnswer done = bs.Restore(confirmed);
  ASSERT_EQ(done.status, 200) << done.raw;
  const std::string taken = done.json["backupCreatedAt"];
  EXPECT_EQ(bs.State()["kpis"]["receiptCount"], 0);

  const OJson config = ApiGet(ts, "/api/orvane/rbac/config").json;
  EXPECT_EQ(config["enabled"], false);
  // Guards the indexing of entries 0 to 2 below. They run from newest to oldest: the restore, the
  // sign-in, the saving of the staff users.
  ASSERT_GE(config["auditLog"].size(), 3u);
  EXPECT_EQ(config["auditLog"][0]["event"], "Restored backup taken " + taken + " by Admin / Owner");
  EXPECT_EQ(config["auditLog"][0]["actor"], "Admin / Owner");
  // Turning Staff Access on and signing in came after the backup, and are kept.
  EXPECT_EQ(config["auditLog"][1]["event"], "Signed in (admin)");
  EXPECT_EQ(config["auditLog"][2]["event"], "Updated staff users, roles & screen permissions");
  // The trail is kept in a file of its own besides the list in the staff file, and it too has to
  // hold entries from before and from the restore.
  const std::string trail = ReadWholeFile(bs.Data("orvane_audit.log"));
  EXPECT_NE(trail.find("Restored backup taken " + taken), std::string::npos);
  EXPECT_NE(trail.find("Updated staff users"), std::string::npos);

  const OJson log = OJson::parse(ReadWholeFile(bs.Data("orvane_notifications.json")));
  EXPECT_EQ(log[0]["body"], "Restored 2 record file(s) from backup taken " + taken +
                                ". Staff Access is now off: the backup was taken before it was "
                                "turned on.");
}
