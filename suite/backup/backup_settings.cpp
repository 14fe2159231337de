// The backup feature as the user sets it up: the configuration request, the status answer with
// the saved archives and the synced drives found on this computer, the schedule check, the
// folder chooser and the download of a saved archive.
#include <stdexcept>

#include "base/base64.h"
#include "base/text_util.h"
#include "http/request_members.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "suite/backup/archive.h"
#include "suite/backup/archive_folder.h"
#include "suite/backup/backup_config.h"
#include "suite/core/data_files.h"
#include "suite/core/uorvane.h"

namespace backup = tandaro::suite::backup;
using tandaro::suite::DumpJson;
using tandaro::suite::TOrderedJson;
using tandaro::text::LowerAscii;
using tandaro::text::Trim;

namespace {

constexpr int kFolderChooserMs = 120000;

// The size test keeps "/" itself, which would otherwise become an empty path.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The synced folders of cloud-drive clients and the mounted removable drives of this user, in
// the order they are offered: each root once, with the folder proposed for archives.
TOrderedJson DetectCloudFolders(const std::string& appSlug) {
  // Order matters: candidates are checked from first to last, and a folder reached twice, as the
  // OneDrive variable and the home folder's OneDrive can do, keeps the name it was first listed
  // under.
  std::vector<std::pair<std::string, std::string>> candidates;
  const std::string home = Trim(tandaro::environment::Value("HOME").value_or(""));
  const auto inHome = [&](const char* name, const char* folder) {
    if (!home.empty()) candidates.emplace_back(name, tandaro::paths::WithTrailingSlash(home) + folder);
  };
  inHome("Google Drive", "Google Drive");
  inHome("Google Drive", "GoogleDrive");
  if (auto oneDrive = tandaro::environment::Value("OneDrive")) candidates.emplace_back("OneDrive", *oneDrive);
  inHome("OneDrive", "OneDrive");
  inHome("Dropbox", "Dropbox");
  inHome("Nextcloud", "Nextcloud");
  inHome("pCloud Drive", "pCloudDrive");
  const std::string user = Trim(tandaro::environment::Value("USER").value_or(""));
  if (!user.empty()) {
    const std::string media = "/media/" + user;
    for (const std::string& label : tandaro::paths::FolderNamesIn(media))
      candidates.emplace_back("USB drive (" + label + ")", media + "/" + label);
  }
  TOrderedJson drives = TOrderedJson::array();
  std::vector<std::string> taken;
  for (const auto& [name, folder] : candidates) {
    // Trailing slashes go first so that "/data/OneDrive/" and "/data/OneDrive" compare as one root
    // and the proposed path gets no double slash.
    const std::string root = WithoutTrailingSlash(Trim(folder));
    if (root.empty() || !tandaro::paths::FolderExists(root)) continue;
    bool seen = false;
    for (const std::string& other : taken)
      seen = seen || tandaro::text::EqualsIgnoreCaseAscii(other, root);
    if (seen) continue;
    taken.push_back(root);
    drives.push_back({{"name", name}, {"path", root + "/Orvane Backups/" + appSlug}, {"root", root}});
  }
  return drives;
}

// Notifications count as on unless the settings hold a real false, so a missing member or a value
// of another type leaves them on.
bool NotificationsEnabled(const TOrvaneManager& manager, const TOrvaneManager::TLock& held) {
  const TOrderedJson settings =
      tandaro::suite::LoadDataFile(manager, held, tandaro::suite::kIntegrationsFile, TOrderedJson::object());
  const auto found = settings.find("notificationsEnabled");
  return found == settings.end() || !found->is_boolean() || found->get<bool>();
}

}  // namespace

// Collects settings, archives and drives into one answer. It takes the manager lock itself, so
// callers release it first. The passphrase is not put into the answer, just whether it has at
// least 4 characters and a mask whose fixed length does not reveal how long it is.
TOrvaneManager::TJsonAnswer TOrvaneManager::BackupStatus() {
  TLock held = Lock();
  const TOrderedJson config = backup::LoadBackupConfig(*this, held);
  std::string localFolder = backup::ConfigText(config, "localFolder");
  // LoadBackupConfig fills in a missing folder, but a stored empty text replaces that default, so
  // the fallback is needed again here.
  if (localFolder.empty()) localFolder = backup::DefaultBackupFolder(*this);
  const std::string networkFolder = backup::ConfigText(config, "networkFolder");
  const std::string passphrase = backup::ConfigText(config, "passphrase");
  const bool enabled = config.value("enabled", false);
  const int64_t next = config.value("nextBackupEpoch", int64_t{0});
  const TOrderedJson shown = {
      {"enabled", enabled},
      {"interval", config.value("interval", "daily")},
      {"localFolder", localFolder},
      {"networkFolder", networkFolder},
      {"remoteCloudEnabled", config.value("remoteCloudEnabled", false)},
      {"cloudEmail", backup::ConfigText(config, "cloudEmail")},
      {"lastCloudBackupAt", config.value("lastCloudBackupAt", "")},
      {"passphraseConfigured", passphrase.size() >= 4},
      {"passphraseMask", passphrase.empty() ? "" : "********"},
      {"keepCount", config.value("keepCount", 30)},
      {"lastBackupAt", config.value("lastBackupAt", "")},
      {"lastBackupStatus", config.value("lastBackupStatus", "never")},
      {"lastBackupMessage", config.value("lastBackupMessage", "")},
      {"lastBackupFile", config.value("lastBackupFile", "")},
      {"nextBackupAt", enabled && next > 0
                           ? tandaro::clock::LocalTimeText(next, "%Y-%m-%d %H:%M:%S")
                           : ""},
      {"notificationsEnabled", NotificationsEnabled(*this, held)}};
  TOrderedJson backups = backup::ListBackups(localFolder, "On This Device", appSlug_);
  // If both settings lead to the same folder, listing it again would show each archive twice.
  // Otherwise the network archives follow the local ones; the two lists are not merged by date.
  if (!networkFolder.empty() && !tandaro::paths::SamePath(networkFolder, localFolder))
    for (auto& entry : backup::ListBackups(networkFolder, "Your Drive / Shared Folder", appSlug_))
      backups.push_back(std::move(entry));
  const TOrderedJson answer = {{"ok", true},
                               {"config", shown},
                               {"backups", backups},
                               {"detectedDrives", DetectCloudFolders(appSlug_)}};
  return {200, DumpJson(answer)};
}

// Works as a partial update: the stored configuration is loaded, members in the request replace
// their counterparts, and the result is checked before anything is written. Load and save share
// one lock so that no other change falls between them.
TOrvaneManager::TJsonAnswer TOrvaneManager::SaveBackupConfig(const TJson& request) {
  {
    TLock held = Lock();
    TOrderedJson config = backup::LoadBackupConfig(*this, held);
    // A flag left out of the request keeps its stored value; one sent with anything but true is
    // turned off.
    for (const char* flag : {"enabled", "remoteCloudEnabled"})
      if (request.contains(flag)) config[flag] = request[flag].is_boolean() && request[flag].get<bool>();
    if (request.contains("interval")) {
      const std::string interval = LowerAscii(Trim(tandaro::http::TextMember(request, "interval")));
      const bool known = interval == "hourly" || interval == "6hours" || interval == "daily" ||
                         interval == "weekly";
      config["interval"] = known ? interval : "daily";
    }
    if (request.contains("localFolder")) {
      const std::string folder = Trim(tandaro::http::TextMember(request, "localFolder"));
      config["localFolder"] = folder.empty() ? backup::DefaultBackupFolder(*this) : folder;
    }
    if (request.contains("networkFolder"))
      config["networkFolder"] = Trim(tandaro::http::TextMember(request, "networkFolder"));
    if (request.contains("cloudEmail"))
      config["cloudEmail"] = LowerAscii(Trim(tandaro::http::TextMember(request, "cloudEmail")));
    // A blank passphrase keeps the stored one. The status answer shows only a mask, so a form sent
    // back without retyping the password must not erase it.
    const std::string passphrase = Trim(tandaro::http::TextMember(request, "passphrase"));
    if (!passphrase.empty()) config["passphrase"] = passphrase;
    if (request.contains("keepCount")) {
      // A value that is not a number gives 30. Numbers are held to 3 to 365, so 1 becomes 3 and
      // 1000 becomes 365; the lower limit stays above the 1 at which RotateBackups stops deleting.
      const int64_t keep = request["keepCount"].is_number()
                               ? tandaro::http::IntMember(request, "keepCount", 30)
                               : 30;
      config["keepCount"] = std::clamp<int64_t>(keep, 3, 365);
    }
    const bool enabled = config.value("enabled", false);
    // Tested after merging, so a passphrase saved earlier is enough. This return leaves the stored
    // settings as they were.
    if (enabled && backup::ConfigText(config, "passphrase").size() < 4)
      return {422, tandaro::http::FailureJson("Set a backup password (at least 4 characters) "
                                              "before turning on automatic backups.")};
    // While backups are on, each accepted save starts the interval afresh from now; 0 means no run
    // is planned.
    config["nextBackupEpoch"] = enabled ? backup::NextBackupEpoch(*this, config) : 0;
    backup::SaveBackupConfig(*this, held, config);
    if (request.contains("notificationsEnabled")) {
      TOrderedJson settings =
          tandaro::suite::LoadDataFile(*this, held, tandaro::suite::kIntegrationsFile, TOrderedJson::object());
      settings["notificationsEnabled"] =
          request["notificationsEnabled"].is_boolean() && request["notificationsEnabled"].get<bool>();
      tandaro::suite::SaveDataFile(*this, held, tandaro::suite::kIntegrationsFile, settings);
    }
  }
  // BackupStatus takes the lock itself, so the block above has to end first.
  return BackupStatus();
}

// Starts a run when one is due. The due time is tested and moved on under a single lock and saved
// before the run starts, so that another check arriving meanwhile finds the later time and does
// not start a second run. The lock is released before RunBackup is called.
void TOrvaneManager::CheckBackupSchedule() {
  const int64_t now = backup::UnixNow();
  {
    TLock held = Lock();
    TOrderedJson config = backup::LoadBackupConfig(*this, held);
    if (!config.value("enabled", false) || backup::ConfigText(config, "passphrase").size() < 4)
      return;
    const int64_t next = config.value("nextBackupEpoch", int64_t{0});
    // A time below 1 means none was set and counts as due. With next at 1000, a check at 999
    // returns and one at 1000 goes on.
    if (next >= 1 && now < next) return;
    config["nextBackupEpoch"] = backup::NextBackupEpoch(*this, config);
    backup::SaveBackupConfig(*this, held, config);
  }
  RunBackup("", "", "", true, false, "", false);
}

// Opens a folder dialog on the computer the application runs on and waits for it without taking
// the manager lock, so requests that need the lock can go on meanwhile.
TOrvaneManager::TJsonAnswer TOrvaneManager::PickBackupFolder(const TJson& request) {
  const std::string initial = Trim(tandaro::http::TextMember(request, "initialPath"));
  std::vector<std::string> arguments = {
      "--file-selection", "--directory",
      "--title=Choose Backup Folder (Google Drive, OneDrive, Dropbox, USB or PC Folder)"};
  // With the trailing slash zenity opens inside the folder instead of selecting it in its parent.
  if (!initial.empty() && tandaro::paths::FolderExists(initial))
    arguments.push_back("--filename=" + tandaro::paths::WithTrailingSlash(initial));
  std::string chosen;
  try {
    const auto result = tandaro::process::RunProcess("zenity", arguments, kFolderChooserMs);
    if (result.ok) chosen = Trim(result.output);
  } catch (const std::runtime_error&) {
    // No chooser on this computer: the same as a cancelled one.
  }
  // Cancelling, a failed dialog and an empty choice all end here with status 200 and ok false, so
  // the caller gets no HTTP error.
  if (chosen.empty()) return {200, "{\"ok\":false,\"cancelled\":true}"};
  return {200, DumpJson(TOrderedJson{{"ok", true}, {"path", chosen}})};
}

// Returns a saved archive as Base64 inside JSON. Only the last component of the requested name is
// used, so "old/shop_1.orvbkp" is looked up as "shop_1.orvbkp" in the configured folders. Two dots
// in a row are refused anywhere in the text, even in "a..b.orvbkp".
TOrvaneManager::TJsonAnswer TOrvaneManager::DownloadArchive(const std::string& file,
                                                            const std::string& source) {
  const std::string trimmed = Trim(file);
  const size_t slash = trimmed.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  const std::string extension = backup::kArchiveExtension;
  const std::string lower = LowerAscii(name);
  if (name.empty() || file.find("..") != std::string::npos || lower.size() <= extension.size() ||
      lower.compare(lower.size() - extension.size(), extension.size(), extension) != 0)
    return {422, tandaro::http::FailureJson("Invalid backup filename.")};
  std::string localFolder, networkFolder;
  {
    TLock held = Lock();
    const TOrderedJson config = backup::LoadBackupConfig(*this, held);
    localFolder = backup::ConfigText(config, "localFolder");
    if (localFolder.empty()) localFolder = backup::DefaultBackupFolder(*this);
    networkFolder = backup::ConfigText(config, "networkFolder");
  }
  std::string path = backup::InFolder(localFolder, name);
  const bool wantsNetwork = LowerAscii(source).find("network") != std::string::npos;
  // The network folder is used when the source text contains "network" or the local folder lacks
  // the file. A network request does not fall back to the local folder unless no network folder is
  // set.
  if (!networkFolder.empty() && (wantsNetwork || !tandaro::paths::FileExists(path)))
    path = backup::InFolder(networkFolder, name);
  const auto bytes = tandaro::paths::ReadWholeFile(path);
  if (!bytes) return {404, tandaro::http::FailureJson("Backup archive file not found on disk.")};
  return {200, DumpJson(TOrderedJson{{"ok", true},
                                 {"fileName", name},
                                 {"sizeBytes", bytes->size()},
                                 {"dataBase64", tandaro::Base64Encode(*bytes)}})};
}
