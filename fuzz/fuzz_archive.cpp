// Fuzzes backup archives and their restore: the whole input is taken once as an archive file
// and once as the manifest text inside an archive sealed here, both under one passphrase.
//
// Checked for the input as an archive: opening it either fails with one of the four messages a
// user may read and gives no text, or (a real archive) gives the manifest that is then restored.
//
// Checked for the input as a manifest: sealing and opening give it back byte for byte. When it
// is JSON, unpacking agrees with a reading of it written here from the rules (refusal status and
// message, or every usable entry with its name, kind and bytes); whatever it is, every entry
// unpacked is named by one plain file name (not empty, no folder part, no "..", no NUL). The
// restore (no ledger attached, so a database entry fails it) writes nothing outside the data
// folder and nothing there but the framework's files of the archive, each with its bytes, and
// its notification log.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/text_util.h"
#include "fuzz/fuzz_support.h"
#include "http/json_envelope.h"
#include "platform/paths.h"
#include "suite/access/audit_file.h"
#include "suite/access/rbac_store.h"
#include "suite/backup/archive.h"
#include "suite/core/data_files.h"
#include "suite/core/digest.h"
#include "suite/core/helpers.h"
#include "suite/core/uorvane.h"

using tandaro::fuzz::Check;
using tandaro::suite::TOrderedJson;
using tandaro::text::LowerAscii;
using tandaro::text::Trim;
namespace backup = tandaro::suite::backup;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassphrase = "Chama-2025 pass";
constexpr const char* kSlug = "tandaro";
constexpr const char* kConfigFile = "orvane_backup_config.json";
// The settings the restore finds: no desktop notice for each restore.
constexpr const char* kQuietSettings = "{\"notificationsEnabled\":false}";

struct TReading {
  int status = 200;
  std::string error;
  std::vector<backup::TPackedFile> files;
};

std::string TextOf(const TOrderedJson& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The manifest read as the rules state it: the whole text parsed as JSON, then each check in
// turn; an entry is usable when its "name", trimmed and reduced to its last path component, is
// not empty and its "name" holds neither ".." nor a NUL.
TReading ReadManifest(const TOrderedJson& manifest) {
  TReading r;
  r.status = 422;
  if (!manifest.is_object()) {
    r.error = "This file is not a valid Orvane backup copy.";
    return r;
  }
  if (TextOf(manifest, "magic") != "ORVANE_BACKUP_ARCHIVE_V1") {
    r.error = "Unsupported backup archive version.";
    return r;
  }
  const std::string slug = LowerAscii(Trim(TextOf(manifest, "appSlug")));
  if (!slug.empty() && slug != kSlug) {
    r.error = "This backup belongs to '" + slug + "' and cannot be restored into 'tandaro'.";
    return r;
  }
  if (!manifest.contains("files") || !manifest["files"].is_array()) {
    r.error = "Backup archive contains no restorable files.";
    return r;
  }
  for (const TOrderedJson& entry : manifest["files"]) {
    if (!entry.is_object()) continue;
    const std::string raw = TextOf(entry, "name");
    std::string name = Trim(raw);
    name = name.substr(name.find_last_of("/\\") == std::string::npos
                           ? 0
                           : name.find_last_of("/\\") + 1);
    if (name.empty() || raw.find("..") != std::string::npos || raw.find('\0') != std::string::npos)
      continue;
    backup::TPackedFile file{name, LowerAscii(Trim(TextOf(entry, "kind"))), {}};
    const std::string sha = LowerAscii(Trim(TextOf(entry, "sha256")));
    if (!tandaro::Base64Decode(TextOf(entry, "dataBase64"), file.bytes)) {
      r.error = "This backup file appears damaged (" + name + ").";
    } else if (!sha.empty() && sha != tandaro::suite::Sha256Hex(file.bytes)) {
      r.error = "Backup file appears damaged or incomplete (" + name + ").";
    }
    if (!r.error.empty()) {
      r.files.clear();
      return r;
    }
    r.files.push_back(std::move(file));
  }
  r.status = 200;
  return r;
}

void CheckNames(const std::vector<backup::TPackedFile>& files) {
  for (const backup::TPackedFile& file : files)
    Check(!file.name.empty() && file.name.find_first_of("/\\") == std::string::npos &&
              file.name.find("..") == std::string::npos &&
              file.name.find('\0') == std::string::npos,
          "an entry is not named by one plain file name", file.name);
}

bool IsDatabase(const backup::TPackedFile& file) {
  const std::string lower = LowerAscii(file.name);
  return file.kind == "sqlite" || EndsWith(lower, ".sqlite3") || EndsWith(lower, ".db");
}

// Restores the archive through the manager into an empty data folder and checks what was
// written against the entries.
void CheckRestore(const std::string& sealed, const std::vector<backup::TPackedFile>& files) {
  TOrvaneManager& manager = tandaro::fuzz::Manager();
  const std::string dataDir = manager.DataDir();
  const std::string settings = tandaro::suite::kIntegrationsFile;
  const std::string notices = tandaro::suite::kNotificationsFile;
  for (const std::string& name : tandaro::paths::FileNamesIn(dataDir))
    if (name != settings) fs::remove(dataDir + name);
  Check(tandaro::paths::WriteFileAtomically(dataDir + settings, kQuietSettings),
        "cannot write the settings");

  // Databases are put back first: with no ledger attached, an archive holding one ends with a
  // 500 before any other file is written.
  std::map<std::string, std::string> expected = {{settings, kQuietSettings}};
  const bool holdsDatabase = std::any_of(files.begin(), files.end(), [](const auto& file) {
    return LowerAscii(file.name) != kConfigFile && IsDatabase(file);
  });
  const int expectedStatus = holdsDatabase ? 500 : 200;
  for (const backup::TPackedFile& file : files) {
    if (holdsDatabase || LowerAscii(file.name) == kConfigFile) continue;
    if (EndsWith(LowerAscii(file.name), ".json")) expected[file.name] = file.bytes;
  }
  const TJson request = {{"passphrase", kPassphrase},
                         {"dataBase64", tandaro::Base64Encode(sealed)}};
  const auto [status, answer] = manager.RestoreBackup(request, "", true);
  Check(status == expectedStatus, "the restore's status", answer);

  for (const auto& entry : fs::recursive_directory_iterator(manager.AppDir())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    Check(path.rfind(dataDir, 0) == 0 && path.find('/', dataDir.size()) == std::string::npos,
          "a file written outside the data folder", path);
    const std::string name = path.substr(dataDir.size());
    const auto wanted = expected.find(name);
    if (name == notices && (status == 200 || wanted == expected.end())) {
      if (wanted != expected.end()) expected.erase(wanted);  // the restore's own notice
      continue;
    }
    // A restore that went through records itself in the staff audit trail, which no archive
    // brings back, and in the staff document's audit log, which it writes whether the archive
    // held that document or not (so never byte for byte).
    if (status == 200 && ((name == tandaro::suite::access::kAuditFile && wanted == expected.end()) ||
                          name == tandaro::suite::access::kRbacFile)) {
      if (wanted != expected.end()) expected.erase(wanted);
      continue;
    }
    Check(wanted != expected.end(), "a file the archive does not hold", name);
    Check(tandaro::paths::ReadWholeFile(path) == wanted->second, "a file's bytes differ", name);
    expected.erase(wanted);
  }
  Check(expected.empty(), "a file of the archive was not restored",
        expected.empty() ? "" : expected.begin()->first);
}

void CheckAsArchive(const std::string& input) {
  std::string plain = "left", error;
  if (!backup::OpenArchive(input, kPassphrase, plain, error)) {
    Check(plain.empty(), "a refused archive gave text", plain);
    Check(error == "This file is not a valid Orvane backup copy." ||
              error == "This backup file appears incomplete." ||
              error == "This backup file appears damaged or incomplete." ||
              error == "Incorrect backup password or damaged backup file.",
          "not one of the archive's messages", error);
    return;
  }
  backup::TUnpackedArchive unpacked;
  int status = 0;
  if (backup::UnpackArchive(input, kPassphrase, kSlug, unpacked, status, error)) {
    CheckNames(unpacked.files);
    CheckRestore(input, unpacked.files);
  }
}

void CheckAsManifest(const std::string& input) {
  const std::string sealed = backup::SealArchive(input, kPassphrase);
  std::string plain, error;
  Check(backup::OpenArchive(sealed, kPassphrase, plain, error) && plain == input,
        "a sealed text does not open to itself", error);

  backup::TUnpackedArchive unpacked;
  int status = 0;
  const bool ok = backup::UnpackArchive(sealed, kPassphrase, kSlug, unpacked, status, error);
  Check(ok == (status == 200) && (ok || !error.empty()), "status and outcome disagree", error);
  if (ok) CheckNames(unpacked.files);

  const TOrderedJson manifest = TOrderedJson::parse(input, nullptr, false);
  if (!manifest.is_discarded()) {
    const TReading reading = ReadManifest(manifest);
    Check(status == reading.status && (ok ? "" : error) == reading.error,
          "unpacking refuses otherwise than the rules", error + " | " + reading.error);
    Check(unpacked.files.size() == reading.files.size(), "another number of entries");
    for (size_t i = 0; i < reading.files.size(); ++i)
      Check(unpacked.files[i].name == reading.files[i].name &&
                unpacked.files[i].kind == reading.files[i].kind &&
                unpacked.files[i].bytes == reading.files[i].bytes,
            "an entry unpacked otherwise than the rules", reading.files[i].name);
  }
  if (ok) CheckRestore(sealed, unpacked.files);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckAsArchive(input);
  CheckAsManifest(input);
  return 0;
}
