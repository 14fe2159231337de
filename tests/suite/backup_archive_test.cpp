// The sealed archive and the folders it lives in: the field layout, every refusal of opening
// and unpacking with its message, what a data folder packs, and rotation that keeps other
// applications' archives.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "base/base64.h"
#include "platform/paths.h"
#include "suite/backup/archive.h"
#include "suite/backup/archive_folder.h"
#include "suite/core/digest.h"
#include "tests/support/temp_dir.h"

using tandaro::Base64Encode;
using tandaro::Base64Decode;
using namespace tandaro::suite;
using namespace tandaro::suite::backup;
using tandaro::test::TempDir;
using tandaro::test::WriteWholeFile;

namespace {

// Exercises the sealing, opening, packing, unpacking and rotation of backup archives through
// return values, out-parameters and the files left on disk. The unpacking tests build a manifest
// as JSON text, seal it under one shared passphrase and hand the sealed text to UnpackArchive, so
// each manifest passes through decryption before its fields are judged. Refusals and accepted
// forms are kept as tables of cases that run through one loop. Tests that touch folders work in a
// temporary folder of their own.
constexpr const char* kPassphrase = "chama2025";

// An empty slug leaves "appSlug" out of the manifest instead of writing it empty, so a test can
// seal an archive that names no application. The creation time is fixed, which lets a test compare
// it after unpacking.
std::string Manifest(const nlohmann::ordered_json& files, const std::string& slug = "tandaro") {
  nlohmann::ordered_json manifest = {{"magic", kManifestMagic}, {"createdAt", "2025-03-05 14:07:33"},
                                     {"version", "1.2.0"}, {"files", files}};
  if (!slug.empty()) manifest["appSlug"] = slug;
  return manifest.dump();
}

// Size and digest are taken from the raw bytes, not from their Base64 text. A non-empty sha
// replaces the true digest, giving an entry that decodes but fails its check. An empty sha means
// "compute it", so a test that needs an empty digest must overwrite the field afterwards.
nlohmann::ordered_json Entry(const std::string& name, const std::string& bytes,
                             const std::string& sha = "") {
  return {{"name", name}, {"kind", "json"}, {"size", bytes.size()},
          {"sha256", sha.empty() ? HexEncode(Sha256Bytes(bytes)) : sha},
          {"dataBase64", Base64Encode(bytes)}};
}

}  // namespace

TEST(BackupArchive, SealedFieldsSitAtTheirOffsetsAndEachSealIsFresh) {
  const std::string text = "{\"files\":[]}";
  const std::string first = SealArchive(text, kPassphrase);
  const std::string second = SealArchive(text, kPassphrase);
  // The tag fills offsets 0 to 7, the salt's 32 hex digits 8 to 39, the IV's 41 to 72 and the
  // MAC's 64 digits 74 to 137, with a bar after each. The Base64 ciphertext starts at 139, and its
  // alphabet has no bar, so no further one may appear.
  EXPECT_EQ(first.substr(0, 8), "ORVBKP1|");
  EXPECT_EQ(first[40], '|');
  EXPECT_EQ(first[73], '|');
  EXPECT_EQ(first[138], '|');
  EXPECT_EQ(first.find('|', 139), std::string::npos);
  // Salt and IV are drawn anew for each seal, so equal text and passphrase still give different
  // archives. Both must open, because the salt and IV travel inside the archive.
  EXPECT_NE(first, second);
  for (const std::string& sealed : {first, second}) {
    std::string plain, error;
    ASSERT_TRUE(OpenArchive(sealed, kPassphrase, plain, error)) << error;
    EXPECT_EQ(plain, text);
  }
}

TEST(BackupArchive, OpeningRefusesWithTheUsersMessage) {
  const std::string sealed = SealArchive("{}", kPassphrase);
  struct Case {
    std::string text, passphrase, error;
  };
  // The rows go from the outer form inwards: no tag, a cut before the second bar, a MAC one digit
  // short, and ciphertext that is not Base64. The last two are well formed and fail at the MAC,
  // which cannot tell a wrong passphrase from changed bytes, so they share one message. "AAAA" is
  // valid Base64, so that row gets past decoding.
  const std::vector<Case> cases = {
      {"SQLite format 3\0 and more", kPassphrase, "This file is not a valid Orvane backup copy."},
      {sealed.substr(0, 73), kPassphrase, "This backup file appears incomplete."},
      {sealed.substr(0, 74) + sealed.substr(75), kPassphrase,
       "This backup file appears damaged or incomplete."},
      {sealed.substr(0, 139) + "!!!!", kPassphrase,
       "This backup file appears damaged or incomplete."},
      {sealed, "chama2026", "Incorrect backup password or damaged backup file."},
      {sealed.substr(0, sealed.size() - 4) + (sealed.substr(sealed.size() - 4) == "AAAA" ? "BBBB" : "AAAA"),
       kPassphrase, "Incorrect backup password or damaged backup file."},
  };
  for (const Case& c : cases) {
    // Starting with text in it shows that a refusal empties the output, so a caller cannot mistake
    // an earlier value for the archive's content.
    std::string plain = "left", error;
    EXPECT_FALSE(OpenArchive(c.text, c.passphrase, plain, error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(plain, "");
  }
}

TEST(BackupArchive, UnpackingRefusesBeforeAnythingIsKept) {
  struct Case {
    std::string manifest;
    int status;
    std::string error;
  };
  // These archives open without trouble; what is refused is the manifest inside. The slug " Duka "
  // comes back as 'duka' in the message, so it is trimmed and lower-cased before it is compared.
  // In the b.json row the digest has the right length but the wrong value, while the c.json row
  // fails earlier, at Base64.
  const std::vector<Case> cases = {
      {"[1,2]", 422, "This file is not a valid Orvane backup copy."},
      {"{\"magic\":\"ORVANE_BACKUP_ARCHIVE_V2\",\"files\":[]}", 422,
       "Unsupported backup archive version."},
      {Manifest(nlohmann::ordered_json::array(), " Duka "), 422,
       "This backup belongs to 'duka' and cannot be restored into 'tandaro'."},
      {"{\"magic\":\"ORVANE_BACKUP_ARCHIVE_V1\",\"files\":{}}", 422,
       "Backup archive contains no restorable files."},
      {Manifest({Entry("a.json", "{}"), Entry("b.json", "[1]", std::string(64, 'a'))}), 422,
       "Backup file appears damaged or incomplete (b.json)."},
      {Manifest({{{"name", "c.json"}, {"dataBase64", "@@@@"}}}), 422,
       "This backup file appears damaged (c.json)."},
  };
  for (const Case& c : cases) {
    TUnpackedArchive unpacked;
    int status = 0;
    std::string error;
    EXPECT_FALSE(UnpackArchive(SealArchive(c.manifest, kPassphrase), kPassphrase, "tandaro",
                               unpacked, status, error));
    EXPECT_EQ(status, c.status) << c.error;
    EXPECT_EQ(error, c.error);
    // In the b.json row a.json is intact and comes first, so this holds only if a later bad entry
    // also discards the entries read before it.
    EXPECT_TRUE(unpacked.files.empty());
  }
}

TEST(BackupArchive, UnpackingKeepsUsableEntriesUnderTheirLastName) {
  // With an empty digest there is nothing to compare, and the entry is accepted unchecked.
  auto unchecked = Entry("notes.json", "{\"n\":1}");
  unchecked["sha256"] = "";
  // Both "\" and "/" count as separators, so the first name shrinks to orvane_rbac.json. The name
  // that climbs with ".." is dropped, not shortened to evil.json, and so is the blank one. The
  // empty slug leaves the owner out, which does not stop the restore.
  const std::string compact =
      Manifest({Entry("C:\\old\\data/orvane_rbac.json", "{\"r\":1}"), Entry("../evil.json", "{}"),
                Entry("  ", "{}"), unchecked}, "");
  // As this program writes manifests, and spaced out as another writer might.
  for (const std::string& manifest : {compact, nlohmann::ordered_json::parse(compact).dump(2)}) {
    TUnpackedArchive unpacked;
    int status = 0;
    std::string error;
    ASSERT_TRUE(UnpackArchive(SealArchive(manifest, kPassphrase), kPassphrase, "tandaro",
                              unpacked, status, error))
        << error;
    // Four entries go in and two come out, in manifest order.
    ASSERT_EQ(unpacked.files.size(), 2u);
    EXPECT_EQ(unpacked.files[0].name, "orvane_rbac.json");
    EXPECT_EQ(unpacked.files[0].bytes, "{\"r\":1}");
    EXPECT_EQ(unpacked.files[1].name, "notes.json");
    EXPECT_EQ(unpacked.files[1].bytes, "{\"n\":1}");
    EXPECT_EQ(unpacked.createdAt, "2025-03-05 14:07:33");
  }
}

TEST(BackupArchive, EachEntryUnpacksItsOwnPayload) {
  // Another writer may escape the "/" of Base64 as "\/"; an entry whose "dataBase64" is a
  // number, not text, holds nothing rather than the payload of another entry; a name holding
  // a NUL is no file name.
  const std::string logo = "{\"logo\":\"\xff\xfe\xfd?\"}";  // Base64 with "/" in it
  std::string escaped =
      Manifest(nlohmann::ordered_json::array({Entry("orvane_business.json", logo)}));
  // After a replacement the slash sits at at + 1, so the search resumes at at + 2. Starting any
  // earlier would find the same slash again and the loop would not end.
  for (size_t at = escaped.find('/'); at != std::string::npos; at = escaped.find('/', at + 2))
    escaped.replace(at, 1, "\\/");
  // "e30=" is Base64 for "{}". The entry b.json is kept with empty bytes, while the name with a
  // NUL in it is dropped even though its payload is good.
  const std::string numbered =
      "{\"magic\":\"ORVANE_BACKUP_ARCHIVE_V1\",\"files\":[{\"name\":\"a.json\","
      "\"dataBase64\":\"e30=\"},{\"name\":\"b.json\",\"dataBase64\":0},"
      "{\"name\":\"orvane_backup_config.json\\u0000.json\",\"dataBase64\":\"e30=\"}]}";
  const struct {
    std::string manifest;
    std::vector<std::pair<std::string, std::string>> files;
  } cases[] = {
      {escaped, {{"orvane_business.json", logo}}},
      {numbered, {{"a.json", "{}"}, {"b.json", ""}}},
  };
  for (const auto& c : cases) {
    TUnpackedArchive unpacked;
    int status = 0;
    std::string error;
    ASSERT_TRUE(UnpackArchive(SealArchive(c.manifest, kPassphrase), kPassphrase, "tandaro",
                              unpacked, status, error))
        << error;
    std::vector<std::pair<std::string, std::string>> files;
    for (const TPackedFile& file : unpacked.files) files.emplace_back(file.name, file.bytes);
    EXPECT_EQ(files, c.files) << c.manifest;
  }
}

TEST(BackupArchive, PacksTheDatabaseAndFrameworkFilesOnly) {
  TempDir dir;
  // Three of these eleven belong in an archive. The upper-case names show that endings are matched
  // without regard to case, both for taking LEDGER.DB and for leaving out X-WAL and the
  // pre-restore copy.
  for (const char* name : {"tandaro.sqlite3", "tandaro.sqlite3-wal", "tandaro.sqlite3-shm",
                           "orvane_rbac.json", "orvane_backup_config.json",
                           "orvane_notifications.json", "old.bak", "notes.txt", "LEDGER.DB",
                           "X-WAL", "Tandaro.sqlite3.PRE_RESTORE.BAK"})
    WriteWholeFile(dir.File(name), std::string("bytes of ") + name);
  std::vector<std::string> snapshotted;
  int packed = 0;
  const std::string text = BuildManifest(
      dir.path(), "tandaro", "Tandaro", "ORM-0123456789AB", "2025-03-05 14:07:33",
      [&](const std::string& path, std::string& bytes) {
        // The callback stands in for the database snapshot. Its recorded paths show which files
        // went through it, and its bytes differ from those on disk, so the checks on the manifest
        // are made against the snapshot.
        snapshotted.push_back(path);
        bytes = "snapshot of " + path;
        return true;
      },
      packed);
  const auto manifest = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : manifest.items()) keys.push_back(key);
  // The order matters here as well as the names, which is why the manifest is parsed as
  // ordered_json: it keeps members as written.
  EXPECT_EQ(keys, (std::vector<std::string>{"magic", "appSlug", "appName", "version", "createdAt",
                                            "machineId", "files"}));
  ASSERT_EQ(packed, 3);
  ASSERT_EQ(manifest["files"].size(), 3u);
  // Entries are sorted by byte value, so the upper-case LEDGER.DB comes first.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"LEDGER.DB", "sqlite"}, {"orvane_rbac.json", "json"}, {"tandaro.sqlite3", "sqlite"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& entry = manifest["files"][i];
    EXPECT_EQ(entry["name"], expected[i].first);
    EXPECT_EQ(entry["kind"], expected[i].second);
    std::string bytes;
    ASSERT_TRUE(Base64Decode(entry["dataBase64"].get<std::string>(), bytes));
    EXPECT_EQ(entry["size"], bytes.size());
    EXPECT_EQ(entry["sha256"], HexEncode(Sha256Bytes(bytes)));
  }
  // The JSON file is missing from this list: it is read directly, and only the two databases are
  // snapshotted.
  EXPECT_EQ(snapshotted, (std::vector<std::string>{dir.File("LEDGER.DB"), dir.File("tandaro.sqlite3")}));
}

TEST(BackupArchive, RotationKeepsTheNewestOfThisAppAndOthersUntouched) {
  TempDir dir;
  const std::vector<std::string> own = {
      "tandaro_20250301_090000.orvbkp", "tandaro_20250302_090000.orvbkp",
      "tandaro_20250303_090000.orvbkp", "tandaro_20250304_090000.orvbkp",
      "tandaro_20250305_090000.orvbkp"};
  for (const auto& name : own) WriteWholeFile(dir.File(name), "x");
  for (const char* name : {"duka_20250101_090000.orvbkp", "duka_20250102_090000.orvbkp"})
    WriteWholeFile(dir.File(name), "x");
  // A limit of 1 deletes nothing: the five own archives and the two of duka make 7. The next call
  // therefore still starts with five of its own.
  RotateBackups(dir.path(), "tandaro", 1);
  EXPECT_EQ(tandaro::paths::FileNamesIn(dir.path()).size(), 7u);
  // With a limit of 3 the two oldest of the five go. The duka archives are older still, yet they
  // are neither counted nor removed.
  RotateBackups(dir.path(), "tandaro", 3);
  EXPECT_EQ(tandaro::paths::FileNamesIn(dir.path()),
            (std::vector<std::string>{"duka_20250101_090000.orvbkp", "duka_20250102_090000.orvbkp",
                                      own[2], own[3], own[4]}));
}

TEST(BackupArchive, WriteNamesTheFolderItCannotCreate) {
  TempDir dir;
  WriteWholeFile(dir.File("plain-file"), "x");
  std::string error;
  // A plain file stands where a folder is needed, so "sub" cannot be made. The message names that
  // folder, not the archive that was to be written.
  EXPECT_FALSE(WriteFileAtomic(dir.File("plain-file/sub/a.orvbkp"), "bytes", error));
  EXPECT_EQ(error, "Could not create directory: " + dir.File("plain-file/sub"));
}
