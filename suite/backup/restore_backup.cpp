// The restore: an archive unlocked and every entry verified before anything is written, then
// database files restored in place through the ledger port and the framework's files replaced
// whole. Each file takes only the lock it needs: the ledger's request lock for a database (so
// the running ledger serves the restored records from its next request), the manager lock for a
// framework file. The two are never held together.
#include "base/text_util.h"
#include "http/request_members.h"
#include "platform/paths.h"
#include "suite/backup/archive.h"
#include "suite/backup/archive_folder.h"
#include "suite/backup/backup_config.h"
#include "suite/core/digest.h"
#include "suite/core/ledger_port.h"
#include "suite/core/uorvane.h"

namespace backup = tandaro::suite::backup;
using tandaro::suite::TOrderedJson;
using tandaro::text::LowerAscii;
using tandaro::text::Trim;

namespace {

bool EndsWith(const std::string& text, const char* tail) {
  const std::string t = tail;
  return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// Far beyond the archive of any group's books (a few megabytes), and below what would strain the
// computer's memory when read whole and decoded.
constexpr uint64_t kLargestArchive = 512u << 20;

// A saved archive named by a request: an existing regular file whose name ends in ".orvbkp".
std::optional<std::string> ReadNamedArchive(const std::string& filePath) {
  if (!EndsWith(LowerAscii(filePath), backup::kArchiveExtension)) return std::nullopt;
  return tandaro::paths::ReadWholeFile(filePath);
}

bool TooLargeToRestore(const std::string& filePath) {
  const auto facts = tandaro::paths::FactsOf(filePath);
  return facts && facts->size > kLargestArchive;
}

bool IsDatabaseEntry(const backup::TPackedFile& file) {
  const std::string lower = LowerAscii(file.name);
  return file.kind == "sqlite" || EndsWith(lower, ".sqlite3") || EndsWith(lower, ".db");
}

}  // namespace

bool TOrvaneManager::RestoreDataFile(const std::string& name, bool database, std::string bytes,
                                     std::string& error) {
  const std::string target = DataDir() + name;
  if (database) {
    if (!ledger_) {
      error = "No ledger is attached.";
      return false;
    }
    return ledger_->RestoreDatabase(target, std::move(bytes), error);
  }
  if (!EndsWith(LowerAscii(name), ".json")) return false;
  TLock held = Lock();
  return tandaro::paths::WriteFileAtomically(target, bytes);
}

TOrvaneManager::TJsonAnswer TOrvaneManager::RestoreBackup(const TJson& request) {
  using tandaro::http::FailureJson;
  std::string passphrase = Trim(tandaro::http::TextMember(request, "passphrase"));
  if (passphrase.size() < 4) {
    TLock held = Lock();
    passphrase = backup::ConfigText(backup::LoadBackupConfig(*this, held), "passphrase");
  }
  if (passphrase.size() < 4)
    return {422, FailureJson("Enter your backup password to unlock and restore this backup.")};

  std::string archive;
  const std::string uploaded = Trim(tandaro::http::TextMember(request, "dataBase64"));
  const std::string filePath = Trim(tandaro::http::TextMember(request, "filePath"));
  if (!uploaded.empty()) {
    if (!tandaro::suite::Base64Decode(uploaded, archive))
      return {422, FailureJson("Uploaded backup file could not be decoded.")};
  } else if (filePath.empty()) {
    return {422, FailureJson(
                     "Select a saved backup from the list or choose a backup file to restore.")};
  } else if (TooLargeToRestore(filePath)) {
    return {422, FailureJson("This backup file is too large to be a backup of this program.")};
  } else if (auto read = ReadNamedArchive(filePath)) {
    archive = std::move(*read);
  } else {
    return {404, FailureJson("Selected backup archive file could not be read from folder.")};
  }

  backup::TUnpackedArchive unpacked;
  int status = 0;
  std::string error;
  const bool opened =
      backup::UnpackArchive(std::move(archive), passphrase, appSlug_, unpacked, status, error);
  if (!opened) return {status, FailureJson(error)};

  try {
    tandaro::paths::CreateFolderChain(DataDir());
  } catch (const std::runtime_error&) {
    // The first write below reports the missing folder.
  }
  // The databases first: a copy the ledger refuses stops the restore before any other file of
  // the backup has replaced its current one.
  int restored = 0;
  for (const bool databases : {true, false}) {
    for (backup::TPackedFile& file : unpacked.files) {
      const bool database = IsDatabaseEntry(file);
      if (database != databases || LowerAscii(file.name) == backup::kBackupConfigFile) continue;
      if (RestoreDataFile(file.name, database, std::move(file.bytes), error)) {
        ++restored;
      } else if (database) {
        return {500, FailureJson("Could not restore your records (" + file.name + "): " + error)};
      }
      file.bytes = {};
    }
  }

  const std::string createdAt = unpacked.createdAt;
  Notify(appName_ + " Backup Restored",
         "Restored " + std::to_string(restored) + " record file(s) from backup taken " +
             (createdAt.empty() ? "earlier" : createdAt) + ".",
         false, "restore");
  const TOrderedJson answer = {
      {"ok", true},
      {"restoredFiles", restored},
      {"backupCreatedAt", createdAt},
      {"backupVersion", unpacked.version},
      {"message", "Backup (" + (createdAt.empty() ? std::string("saved") : createdAt) +
                      ") restored safely!"}};
  return {200, answer.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace)};
}
