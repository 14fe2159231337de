/*
 * Stages the files of a restore beneath the data folder, lists them in a marker and moves them
 * into place, now or at the next start. A caller goes Stage, Commit, Install, and the destructor
 * clears up. The marker on disk is all that a killed run hands to FinishInterruptedRestore: with
 * it RollForward runs, without it the staged files are discarded.
 */
#include "suite/backup/restore_journal.h"

#include <nlohmann/json.hpp>

#include "platform/paths.h"

namespace tandaro::suite::backup {
namespace {

constexpr const char* kStagingFolder = ".restore/";
constexpr const char* kMarker = "COMMITTED";

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool StartsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

// Whether the name is one a whole-file write gives its temporary file: "<name>.tmp<digits>".
bool IsWriteTemporary(const std::string& name) {
  const size_t at = name.rfind(".tmp");
  // At least one digit must follow: "a.json.tmp12" passes, "a.json.tmp" and "a.json.tmp1x" do not.
  if (at == std::string::npos || at + 4 == name.size()) return false;
  return name.find_first_not_of("0123456789", at + 4) == std::string::npos;
}

void RemoveFilesIn(const std::string& folder) {
  for (const std::string& name : tandaro::paths::FileNamesIn(folder))
    tandaro::paths::RemoveFile(folder + name);
}

// Puts every file the marker names in place; a file no longer staged was put in place by an
// earlier start already.
void RollForward(const std::string& dataDir, const std::string& staging) {
  const auto marker = tandaro::paths::ReadWholeFile(staging + kMarker);
  // A marker that is empty, unreadable or broken JSON parses to a discarded value instead of
  // throwing, so it fails the array test and nothing is moved.
  const auto list = nlohmann::json::parse(marker.value_or(""), nullptr, false);
  if (!list.is_array()) return;
  for (const auto& entry : list) {
    if (!entry.is_object() || !entry.value("name", nlohmann::json()).is_string()) continue;
    const std::string name = entry["name"];
    // The name is appended to both folder paths, so one with a slash or ".." is skipped to keep
    // the move inside them.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
      continue;
    // Tested before the logs go: a database already moved has no staged copy, and the logs beside
    // it may now be its own.
    if (!tandaro::paths::FileExists(staging + name)) continue;
    const std::string target = dataDir + name;
    // The old file's logs would be read as the new file's: they go before it is replaced.
    if (entry.value("database", false))
      for (const char* log : {"-wal", "-shm", "-journal"}) tandaro::paths::RemoveFile(target + log);
    tandaro::paths::ReplaceFile(staging + name, target);
  }
}

}  // namespace

TRestoreJournal::TRestoreJournal(std::string dataDir)
    : dataDir_(tandaro::paths::WithTrailingSlash(dataDir)), staging_(dataDir_ + kStagingFolder) {
  RemoveFilesIn(staging_);
}

TRestoreJournal::~TRestoreJournal() {
  // A kill between the two steps then leaves staged files without a marker, which the next start
  // discards instead of putting in place.
  tandaro::paths::RemoveFile(staging_ + kMarker);
  RemoveFilesIn(staging_);
}

bool TRestoreJournal::Stage(const std::string& name, bool database, const std::string& bytes) {
  if (!tandaro::paths::WriteFileAtomically(staging_ + name, bytes)) return false;
  staged_.push_back({name, database});
  return true;
}

bool TRestoreJournal::Commit() {
  nlohmann::json list = nlohmann::json::array();
  for (const TStaged& file : staged_) list.push_back({{"name", file.name}, {"database", file.database}});
  return tandaro::paths::WriteFileAtomically(staging_ + kMarker, list.dump());
}

bool TRestoreJournal::Install(const std::string& name) {
  // The move takes the file out of staging, so a later RollForward skips it. Old database logs are
  // not removed here; RestoreBackup sends databases through the ledger instead.
  return tandaro::paths::ReplaceFile(staging_ + name, dataDir_ + name);
}

void FinishInterruptedRestore(const std::string& appDir) {
  const std::string root = tandaro::paths::WithTrailingSlash(appDir);
  const std::string dataDir = root + "data/";
  const std::string staging = dataDir + kStagingFolder;
  if (tandaro::paths::FileExists(staging + kMarker)) RollForward(dataDir, staging);
  tandaro::paths::RemoveFile(staging + kMarker);
  RemoveFilesIn(staging);

  for (const char* folder : {"data/", "backups/", "updates/"}) {
    for (const std::string& name : tandaro::paths::FileNamesIn(root + folder)) {
      // ".sqlite3" may stand anywhere in the name, so a log such as "snap_1.sqlite3-wal" goes with
      // its copy.
      const bool copy = std::string(folder) == "updates/" &&
                        (StartsWith(name, "restore_") || StartsWith(name, "snap_")) &&
                        name.find(".sqlite3") != std::string::npos;
      if (IsWriteTemporary(name) || copy || EndsWith(name, ".pre_restore.bak.partial"))
        tandaro::paths::RemoveFile(root + folder + name);
    }
  }
}

}  // namespace tandaro::suite::backup
