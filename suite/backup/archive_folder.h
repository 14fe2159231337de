// The folders archives are kept in: writing an archive so that a crash never leaves a damaged
// file under its final name, keeping only the newest archives of this application, and
// listing what a folder holds.
#pragma once

#include <string>

#include "suite/core/data_files.h"

namespace tandaro::suite::backup {

// Replaces the file with the bytes through a flushed temporary file renamed over it, creating
// missing folders first. False with "Could not create directory: <folder>" when the folder
// cannot be made, or another message when the write fails.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& error);

// Deletes this application's oldest archives ("<slug>_*.orvbkp", oldest by name) until
// keepCount remain. Nothing happens for keepCount 1 or less or a missing folder; other
// applications' archives are never touched.
void RotateBackups(const std::string& folder, const std::string& appSlug, int64_t keepCount);

// The folder's archives ("*.orvbkp"), newest name first, as answer objects: "fileName",
// "fullPath", "location", "matchesApp", "modifiedAt", "sizeBytes". Empty for a missing folder.
TOrderedJson ListBackups(const std::string& folder, const std::string& location,
                         const std::string& appSlug);

// "<folder>/<name>" with exactly one separator between them.
std::string InFolder(const std::string& folder, const std::string& name);

}  // namespace tandaro::suite::backup
