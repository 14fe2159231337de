// Files and folders: where the program lives and the few file-system steps the ledger needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A path holding a NUL character names nothing: every function below treats it as missing,
// unreadable or unwritable, since the system would stop reading it at the NUL.
namespace tandaro::paths {

// The running executable's real path (links resolved).
std::string ExecutablePath();

// The folder of the running executable's real path, with exactly one trailing "/".
std::string ExecutableDir();

// Appends "/" unless the text already ends in one.
std::string WithTrailingSlash(const std::string& dir);

// Creates a folder and every missing parent, each readable by this user only (0700). Throws
// std::runtime_error when that fails.
void CreateFolderChain(const std::string& dir);

// Takes every other user's access away from a folder and everything in it, at any depth: folders
// become 0700 and files keep only their owner's bits (0644 becomes 0600, 0755 becomes 0700).
// Links are not followed. A missing folder is left missing; entries that cannot be changed are
// passed over.
void MakePrivate(const std::string& dir);

// Creates an empty file readable by this user only (0600) when none is there, so a library that
// opens it afterwards (SQLite, which gives its -wal and -shm files the database's mode) does not
// create it with the shared default. An existing file is left as it is.
void EnsurePrivateFile(const std::string& path);

// The folder part of a file path ("" for a bare name).
std::string ParentFolder(const std::string& filePath);

// Whether the path names a regular file (links followed).
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

// What identifies one version of a file cheaply: a file replaced or rewritten gets another stamp
// (a new inode on replacement, a new size or modification time on a rewrite in place).
struct FileStamp {
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of a regular file; nothing when it is missing or not a regular file.
std::optional<FileStamp> StampOf(const std::string& path);

// The names (not paths) of the regular files directly in a folder, sorted; empty when the folder
// cannot be read.
std::vector<std::string> FileNamesIn(const std::string& dir);

// The names of the folders directly in a folder (links followed), sorted; empty when it cannot
// be read.
std::vector<std::string> FolderNamesIn(const std::string& dir);

// The names of the character devices directly in a folder (serial ports in /dev), sorted.
std::vector<std::string> DeviceNamesIn(const std::string& dir);

// The real path of `relative` under `folder` when, after resolving links, it is a regular file
// inside that folder's real path; "" otherwise (outside, missing, a folder, a device).
std::string RegularFileInside(const std::string& folder, const std::string& relative);

// Removes a file; a missing file counts as removed. Returns false when it could not be removed.
bool RemoveFile(const std::string& path);

// Whether two paths name the same place once "." and ".." are folded and a trailing "/" is
// ignored (no links are followed; neither needs to exist).
bool SamePath(const std::string& a, const std::string& b);

// A regular file's size and its modification time as local "yyyy-mm-dd hh:nn:ss"; nothing when
// the file is missing.
struct FileFacts {
  uint64_t size = 0;
  std::string modifiedAt;
};
std::optional<FileFacts> FactsOf(const std::string& path);

// Makes the folder the process's working folder. Returns false when it cannot.
bool ChangeWorkingFolder(const std::string& dir);

// Opens a regular file for reading and gives its descriptor and size; -1 when it is not a
// readable regular file. The caller owns (closes) the descriptor.
int OpenRegularFile(const std::string& path, uint64_t& size);
void CloseFile(int fd);

// Reads a regular file whole. Nothing when it is missing, not a regular file or unreadable.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Hands a regular file's bytes to the sink piece by piece, so large files need little memory.
// Returns false when the file cannot be opened or a read fails (the sink may have seen a part).
bool ReadFileInChunks(const std::string& path,
                      const std::function<void(const char* data, size_t size)>& sink);

// Who may use a file the program writes. Every file is this user's only (the books, the staff
// file and the backups hold what no other user of the computer may read): kOwnerOnly (0600), or
// kOwnerProgram (0700) for a script only this user may read and run.
enum class FileAccess { kOwnerOnly, kOwnerProgram };

// Replaces the file whole: writes a temporary file beside it (created with the access asked
// for), flushes it to disk, renames it over the target and flushes the folder, creating missing
// folders first. A crash at any moment leaves either the old file or the new one, never a mix.
// Returns false (and leaves the target as it was) when any step fails.
bool WriteFileAtomically(const std::string& path, const std::string& content,
                         FileAccess access = FileAccess::kOwnerOnly);

// Adds the text at the end of the file (created 0600 when missing) and flushes it to disk. The
// text lands whole at the end even when another writer appends at the same time. False when the
// file cannot be opened or written.
bool AppendToFile(const std::string& path, const std::string& text);

// Renames a finished file over the target in one step and flushes the folder. False (both left
// as they were) when the rename fails.
bool ReplaceFile(const std::string& from, const std::string& to);

}  // namespace tandaro::paths
