// The restore: an archive unlocked and every entry verified before anything is written; every
// file staged and the restore committed (TRestoreJournal), then database files restored in place
// through the ledger port and the framework's files moved over theirs. Each step takes only the
// lock it needs: the ledger's request lock for a database (so the running ledger serves the
// restored records from its next request), the manager lock for the framework files. The two
// are never held together.
#include "base/base64.h"
#include "base/text_util.h"
#include "http/json_envelope.h"
#include "http/request_members.h"
#include "platform/paths.h"
#include "suite/access/rbac_document.h"
#include "suite/access/rbac_store.h"
#include "suite/backup/archive.h"
#include "suite/backup/archive_folder.h"
#include "suite/backup/backup_config.h"
#include "suite/backup/restore_journal.h"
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

constexpr const char* kTurnsStaffAccessOff =
    "This backup was taken before Staff Access was turned on: restoring it turns Staff Access "
    "off, and anyone at this computer can then change the books. Restore it anyway?";

// Whether the staff file of the archive (when it has one) has Staff Access off. A staff file
// that is no JSON object reads as on, as a damaged file does.
bool BackupHasStaffAccessOff(const backup::TUnpackedArchive& unpacked) {
  for (const backup::TPackedFile& file : unpacked.files) {
    if (LowerAscii(file.name) != tandaro::suite::access::kRbacFile) continue;
    const auto document = tandaro::http::ParseOutsideJson<TOrderedJson>(file.bytes);
    return document.is_object() && !tandaro::suite::access::IsEnabled(document);
  }
  return false;
}

// The staff audit log before the restore and whether Staff Access is on now.
struct TStaffBefore {
  TOrderedJson auditLog;  // null when there is no usable staff file
  bool enabled = false;
};

TStaffBefore StaffBefore(TOrvaneManager& manager, const TOrvaneManager::TLock& held) {
  namespace access = tandaro::suite::access;
  TStaffBefore before;
  const auto stored = access::StoredRbacDocument(manager, held);
  if (!stored) return before;
  before.enabled = access::IsEnabled(*stored);
  const auto log = stored->find("auditLog");
  if (!access::StandsForDamage(stored) && log != stored->end() && log->is_array())
    before.auditLog = *log;
  return before;
}

}  // namespace

bool TOrvaneManager::RestoreDatabaseFile(const std::string& name, std::string bytes,
                                         std::string& error) {
  if (!ledger_) {
    error = "No ledger is attached.";
    return false;
  }
  return ledger_->RestoreDatabase(DataDir() + name, std::move(bytes), error);
}

TOrvaneManager::TJsonAnswer TOrvaneManager::RestoreBackup(const TJson& request,
                                                          const std::string& who,
                                                          bool staffAccessOffConfirmed) {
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
    if (!tandaro::Base64Decode(uploaded, archive))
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

  TStaffBefore staff;
  {
    TLock held = Lock();
    staff = StaffBefore(*this, held);
  }
  const bool turnsStaffAccessOff = staff.enabled && BackupHasStaffAccessOff(unpacked);
  if (turnsStaffAccessOff && !staffAccessOffConfirmed) {
    const TOrderedJson refusal = {
        {"ok", false}, {"staffAccessOff", true}, {"error", kTurnsStaffAccessOff}};
    return {409, refusal.dump()};
  }

  // Every file is staged whole before any is put in place; from the commit on, a kill is
  // finished at the next start (see TRestoreJournal).
  std::vector<backup::TPackedFile*> files;
  for (backup::TPackedFile& file : unpacked.files) {
    const std::string lower = LowerAscii(file.name);
    if (lower == backup::kBackupConfigFile) continue;
    if (IsDatabaseEntry(file) || EndsWith(lower, ".json")) files.push_back(&file);
  }
  std::lock_guard<std::mutex> oneRestore(restoreLock_);
  backup::TRestoreJournal journal(DataDir());
  for (backup::TPackedFile* file : files) {
    if (!journal.Stage(file->name, IsDatabaseEntry(*file), file->bytes))
      return {500, FailureJson("Could not restore your records (" + file->name +
                               "): the data folder could not be written.")};
  }
  if (!journal.Commit())
    return {500, FailureJson("Could not restore your records: the data folder could not be written.")};

  // The databases first: a copy the ledger refuses stops the restore before any other file of
  // the backup has replaced its current one (the journal then throws the staged files away).
  int restored = 0;
  for (backup::TPackedFile* file : files) {
    if (!IsDatabaseEntry(*file)) continue;
    if (!RestoreDatabaseFile(file->name, std::move(file->bytes), error))
      return {500, FailureJson("Could not restore your records (" + file->name + "): " + error)};
    ++restored;
    file->bytes = {};
  }
  {
    TLock held = Lock();
    for (backup::TPackedFile* file : files) {
      if (IsDatabaseEntry(*file)) continue;
      if (journal.Install(file->name)) ++restored;  // a file that cannot be moved is passed over
      file->bytes = {};
    }
  }

  const std::string createdAt = unpacked.createdAt;
  const std::string taken = createdAt.empty() ? "earlier" : createdAt;
  const std::string actor = Trim(who).empty() ? "Treasurer" : Trim(who);
  try {
    TLock held = Lock();
    tandaro::suite::access::RecordRestore(*this, held, staff.auditLog, actor,
                                          "Restored backup taken " + taken + " by " + actor);
  } catch (const std::runtime_error&) {
    // The books are restored; a staff file that cannot be written keeps the backup's log.
  }
  Notify(appName_ + " Backup Restored",
         "Restored " + std::to_string(restored) + " record file(s) from backup taken " + taken +
             "." +
             (turnsStaffAccessOff
                  ? " Staff Access is now off: the backup was taken before it was turned on."
                  : ""),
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
