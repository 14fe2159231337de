// Files and folders: where the program lives and the few file-system steps the ledger needs.
#pragma once

#include <string>

namespace tandaro::paths {

// The folder of the running executable's real path, with exactly one trailing "/".
std::string ExecutableDir();

// Appends "/" unless the text already ends in one.
std::string WithTrailingSlash(const std::string& dir);

// Creates a folder and every missing parent. Throws std::runtime_error when that fails.
void CreateFolderChain(const std::string& dir);

// The folder part of a file path ("" for a bare name).
std::string ParentFolder(const std::string& filePath);

bool FileExists(const std::string& path);

// Replaces the file whole: writes a temporary file beside it, flushes it to disk and renames it
// over the target, creating missing folders first. Returns false (and leaves the target as it
// was) when any step fails.
bool WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace tandaro::paths
