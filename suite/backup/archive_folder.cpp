/*
 * Stores backup archives in a folder and manages what has collected there. Writing creates the
 * parent folder chain first and turns failures into a false result with a message; rotation and
 * listing return early when the folder is blank or missing. Both recognise archives by file
 * extension and take their order from the names, not from file dates. Nothing is kept between
 * calls.
 */
#include "suite/backup/archive_folder.h"

#include <algorithm>
#include <stdexcept>

#include "base/text_util.h"
#include "platform/paths.h"
#include "suite/backup/archive.h"

namespace tandaro::suite::backup {
namespace {

// The strict size test rejects a file named just ".orvbkp" and keeps the subtraction below from
// wrapping when the name is shorter than the extension.
bool IsArchiveName(const std::string& name) {
  const std::string lower = tandaro::text::LowerAscii(name);
  const std::string extension = kArchiveExtension;
  return lower.size() > extension.size() &&
         lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0;
}

}  // namespace

std::string InFolder(const std::string& folder, const std::string& name) {
  return tandaro::paths::WithTrailingSlash(folder) + name;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string folder = tandaro::paths::ParentFolder(path);
  if (!folder.empty() && !tandaro::paths::FolderExists(folder)) {
    try {
      tandaro::paths::CreateFolderChain(folder);
    } catch (const std::runtime_error&) {
      error = "Could not create directory: " + folder;
      return false;
    }
  }
  if (tandaro::paths::WriteFileAtomically(path, bytes)) return true;
  error = "Could not write " + path + ".";
  return false;
}

void RotateBackups(const std::string& folder, const std::string& appSlug, int64_t keepCount) {
  const std::string trimmed = tandaro::text::Trim(folder);
  if (keepCount <= 1 || trimmed.empty() || !tandaro::paths::FolderExists(trimmed)) return;
  std::vector<std::string> own;
  for (const std::string& name : tandaro::paths::FileNamesIn(trimmed))
    if (name.rfind(appSlug + "_", 0) == 0 && IsArchiveName(name)) own.push_back(name);
  // FileNamesIn sorts by name, and the names carry the time stamp: oldest first.
  const size_t keep = static_cast<size_t>(keepCount);
  // Testing i + keep avoids own.size() - keep, which would wrap around when fewer files exist than
  // are kept. With five archives and keepCount 3, i = 0 and 1 are removed and i = 2 stops the loop
  // (2 + 3 is not below 5).
  for (size_t i = 0; i + keep < own.size(); ++i) tandaro::paths::RemoveFile(InFolder(trimmed, own[i]));
}

TOrderedJson ListBackups(const std::string& folder, const std::string& location,
                         const std::string& appSlug) {
  TOrderedJson list = TOrderedJson::array();
  const std::string trimmed = tandaro::text::Trim(folder);
  if (trimmed.empty() || !tandaro::paths::FolderExists(trimmed)) return list;
  std::vector<std::string> names;
  for (const std::string& name : tandaro::paths::FileNamesIn(trimmed))
    if (IsArchiveName(name)) names.push_back(name);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return tandaro::text::LowerAscii(a) > tandaro::text::LowerAscii(b);
  });
  for (const std::string& name : names) {
    const std::string path = InFolder(trimmed, name);
    // When no facts can be had for the file it is still listed, with an empty time and size 0.
    const auto facts = tandaro::paths::FactsOf(path);
    list.push_back({{"fileName", name},
                    {"fullPath", path},
                    {"location", location},
                    {"matchesApp", tandaro::text::LowerAscii(name).rfind(appSlug + "_", 0) == 0},
                    {"modifiedAt", facts ? facts->modifiedAt : ""},
                    {"sizeBytes", facts ? facts->size : 0}});
  }
  return list;
}

}  // namespace tandaro::suite::backup
