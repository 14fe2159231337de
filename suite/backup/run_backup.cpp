// The backup run: the data folder packed, sealed and written to each destination, with the
// outcome recorded and notified. The manager lock is held only to read and update the
// configuration; packing, sealing, writing and uploading run without it.
#include "base/base64.h"
#include "base/text_util.h"
#include "platform/clock.h"
#include "suite/backup/archive.h"
#include "suite/backup/archive_folder.h"
#include "suite/backup/backup_config.h"
#include "suite/core/ledger_port.h"
#include "suite/core/uorvane.h"

namespace backup = tandaro::suite::backup;
using tandaro::suite::TOrderedJson;
using tandaro::text::LowerAscii;
using tandaro::text::Trim;

namespace {

// A given value when it is not blank, else the stored one; trimmed.
std::string GivenOr(const std::string& given, const TOrderedJson& config, const char* name) {
  const std::string trimmed = Trim(given);
  // Blank counts as not given: "  " falls back to the stored value, while " /mnt/b " becomes
  // "/mnt/b".
  return trimmed.empty() ? backup::ConfigText(config, name) : trimmed;
}

// The message of a run whose local archive was written.
std::string OutcomeMessage(const std::string& fileName, bool networkSet, bool networkSaved,
                           const std::string& networkError, bool cloudSaved) {
  // Tested first so that an unreachable folder is reported even when the cloud copy succeeded;
  // past this point, an unsaved network copy means no folder was set.
  if (networkSet && !networkSaved)
    return "Saved on this device (" + fileName +
           "), but your Drive / shared folder was unreachable: " + networkError;
  if (networkSaved && cloudSaved)
    return "Backup saved safely to Device, Your Drive & Remote Cloud (" + fileName + ").";
  if (cloudSaved) return "Backup saved safely to Device & Remote Cloud (" + fileName + ").";
  if (networkSaved) return "Backup saved safely to Device & Your Drive folder (" + fileName + ").";
  return "Backup saved safely on this device (" + fileName + ").";
}

}  // namespace

// The local archive decides the outcome: if it cannot be written the run answers 500, while a
// failed network or cloud copy only turns the status to "warning". Settings are copied out under
// the lock, the work runs on those copies, and the configuration is loaded afresh to record the
// result.
TOrvaneManager::TJsonAnswer TOrvaneManager::RunBackup(
    const std::string& givenPassphrase, const std::string& givenLocal,
    const std::string& givenNetwork, bool scheduled, bool includeData,
    const std::string& givenEmail, bool uploadToCloud) {
  std::string passphrase, localFolder, networkFolder, cloudEmail;
  bool upload = uploadToCloud;
  int64_t keepCount = 30;
  {
    TLock held = Lock();
    const TOrderedJson config = backup::LoadBackupConfig(*this, held);
    passphrase = GivenOr(givenPassphrase, config, "passphrase");
    localFolder = GivenOr(givenLocal, config, "localFolder");
    if (localFolder.empty()) localFolder = backup::DefaultBackupFolder(*this);
    networkFolder = GivenOr(givenNetwork, config, "networkFolder");
    cloudEmail = LowerAscii(GivenOr(givenEmail, config, "cloudEmail"));
    // A caller can switch the upload on but not off: with remoteCloudEnabled stored as true, a
    // false argument still uploads.
    upload = upload || config.value("remoteCloudEnabled", false);
    keepCount = config.value("keepCount", int64_t{30});
  }
  // Checked after the fallback, and a given value wins even when short: "abc" is refused although
  // a longer passphrase is stored.
  if (passphrase.size() < 4)
    return {422, tandaro::http::FailureJson("Enter a backup password of at least 4 characters.")};

  const std::string createdAt = backup::LocalNowText();
  int packed = 0;
  std::string archive = backup::SealArchive(
      backup::BuildManifest(
          DataDir(), appSlug_, appName_, machineId_, createdAt,
          [this](const std::string& dbPath, std::string& bytes) {
            // A database is packed from the ledger's snapshot, since the live file may lack
            // changes still in its log. With no ledger attached the callback returns false.
            return ledger_ && ledger_->SnapshotDatabase(dbPath, appDir_ + "updates", bytes);
          },
          packed),
      passphrase);
  // Fixed-width fields from year down to second make the names of one slug sort in clock order.
  const std::string fileName =
      appSlug_ + "_" + tandaro::clock::NowText("%Y%m%d_%H%M%S") + backup::kArchiveExtension;
  const std::string localPath = backup::InFolder(localFolder, fileName);

  std::string localError;
  // A failure here ends the run before any rotation, so no older archive is dropped, and neither
  // of the other destinations is tried.
  if (!backup::WriteFileAtomic(localPath, archive, localError)) {
    {
      TLock held = Lock();
      // Loaded again because the lock was released meanwhile. Only the three outcome fields
      // change, so a folder or passphrase given to a failed run is not stored.
      TOrderedJson config = backup::LoadBackupConfig(*this, held);
      config["lastBackupAt"] = backup::LocalNowText();
      config["lastBackupStatus"] = "error";
      config["lastBackupMessage"] = "Local folder write failed: " + localError;
      backup::SaveBackupConfig(*this, held, config);
    }
    Notify(appName_ + " Backup Failed",
           "Could not save backup to " + localFolder + ": " + localError, false, "error");
    return {500, tandaro::http::FailureJson("Could not save backup to " + localFolder + " (" +
                                            localError + ").")};
  }
  backup::RotateBackups(localFolder, appSlug_, keepCount);

  bool networkSaved = false;
  std::string networkPath, networkError;
  if (!networkFolder.empty()) {
    networkSaved =
        backup::WriteFileAtomic(backup::InFolder(networkFolder, fileName), archive, networkError);
    if (networkSaved) {
      networkPath = backup::InFolder(networkFolder, fileName);
      backup::RotateBackups(networkFolder, appSlug_, keepCount);
    }
  }
  bool cloudSaved = false;
  std::string cloudError;
  // On failure VaultUpload returns false with a text in cloudError; the local archive stands
  // either way.
  if (upload) cloudSaved = VaultUpload(fileName, cloudEmail, passphrase, archive, cloudError);

  // The || binds tighter than ?:, so no folder set, or a folder saved, gives "ok", and a set
  // folder that failed gives "warning".
  std::string status = networkFolder.empty() || networkSaved ? "ok" : "warning";
  std::string message =
      OutcomeMessage(fileName, !networkFolder.empty(), networkSaved, networkError, cloudSaved);
  if (upload && !cloudSaved && !cloudError.empty()) {
    status = "warning";
    message += " Remote Cloud note: " + cloudError;
  }

  {
    TLock held = Lock();
    TOrderedJson config = backup::LoadBackupConfig(*this, held);
    // Only values the caller gave are stored. A default local folder, or a stored value this run
    // fell back on, is not written back, so a change made meanwhile survives.
    if (!Trim(givenPassphrase).empty()) config["passphrase"] = passphrase;
    if (!Trim(givenLocal).empty()) config["localFolder"] = localFolder;
    if (!Trim(givenNetwork).empty()) config["networkFolder"] = networkFolder;
    if (!Trim(givenEmail).empty()) config["cloudEmail"] = cloudEmail;
    const std::string now = backup::LocalNowText();
    // A failed upload leaves the time of the last good one in place.
    if (cloudSaved) config["lastCloudBackupAt"] = now;
    config["lastBackupAt"] = now;
    config["lastBackupStatus"] = status;
    config["lastBackupMessage"] = message;
    config["lastBackupFile"] = localPath;
    // A manual run sets the next scheduled time too, as the test looks at the stored "enabled" and
    // not at the scheduled argument.
    if (config.value("enabled", false))
      config["nextBackupEpoch"] = backup::NextBackupEpoch(*this, config);
    backup::SaveBackupConfig(*this, held, config);
  }
  Notify(appName_ + (scheduled ? " Scheduled Backup Saved" : " Backup Saved"), message, false,
         "backup");

  TOrderedJson answer = {{"ok", true},
                         {"fileName", fileName},
                         {"localPath", localPath},
                         {"networkPath", networkPath},
                         {"networkSaved", networkSaved},
                         {"cloudSaved", cloudSaved},
                         {"cloudError", cloudError},
                         {"packedFiles", packed},
                         {"sizeBytes", archive.size()},
                         {"status", status},
                         {"message", message}};
  // Base64 turns 3 bytes into 4 characters, so a 3 MB archive adds about 4 MB to the answer.
  if (includeData) answer["dataBase64"] = tandaro::Base64Encode(archive);
  // Paths and error texts may hold bytes that are not UTF-8; these are replaced, where the default
  // handler would throw after the backup was already saved.
  return {200, answer.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace)};
}
