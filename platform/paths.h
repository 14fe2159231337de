// Files and folders: where the program lives and the few file-system steps the ledger needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tandaro::paths {

// The folder of the running executable's real path, with exactly one trailing "/".
std::string ExecutableDir();

// Appends "/" unless the text already ends in one.
std::string WithTrailingSlash(const std::string& dir);

// Creates a folder and every missing parent. Throws std::runtime_error when that fails.
void CreateFolderChain(const std::string& dir);

// The folder part of a file path ("" for a bare name).
std::string ParentFolder(const std::string& filePath);

// Whether the path names a regular file (links followed).
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

// The names (not paths) of the regular files directly in a folder, sorted; empty when the folder
// cannot be read.
std::vector<std::string> FileNamesIn(const std::string& dir);

// The real path of `relative` under `folder` when, after resolving links, it is a regular file
// inside that folder's real path; "" otherwise (outside, missing, a folder, a device).
std::string RegularFileInside(const std::string& folder, const std::string& relative);

// Makes the folder the process's working folder. Returns false when it cannot.
bool ChangeWorkingFolder(const std::string& dir);

// Opens a regular file for reading and gives its descriptor and size; -1 when it is not a
// readable regular file. The caller owns (closes) the descriptor.
int OpenRegularFile(const std::string& path, uint64_t& size);
void CloseFile(int fd);

// Replaces the file whole: writes a temporary file beside it, flushes it to disk and renames it
// over the target, creating missing folders first. Returns false (and leaves the target as it
// was) when any step fails.
bool WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace tandaro::paths
