/*
 * Finds, lists, reads and writes files through POSIX calls and std::filesystem. ReadWholeFile
 * collects what ReadFileInChunks delivers, and that reads from a descriptor OpenRegularFile has
 * checked. WriteFileAtomically creates the folders, fills and syncs a temporary file, renames it
 * and syncs the folder; ReplaceFile does the last two steps for a file already finished.
 * CreateFolderChain reports failure by throwing, which WriteFileAtomically turns into false.
 * Relative paths depend on the process's working folder, which ChangeWorkingFolder moves.
 */
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace tandaro::paths {
namespace {

// The system reads a path up to its first NUL, so a path holding one would name another file
// (a folder typed as "Backups\0x" is "Backups" to the system): such a path names nothing.
bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

}  // namespace

std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("Cannot find the program's own file: " + ec.message());
  return exe.string();
}

std::string ExecutableDir() {
  return WithTrailingSlash(std::filesystem::path(ExecutablePath()).parent_path().string());
}

std::string WithTrailingSlash(const std::string& dir) {
  if (!dir.empty() && dir.back() == '/') return dir;
  return dir + "/";
}

void CreateFolderChain(const std::string& dir) {
  // ParentFolder gives "" for a bare file name, which lies in the working folder, so there is
  // nothing to create.
  if (dir.empty()) return;
  if (HasNul(dir)) throw std::runtime_error("Cannot create folder: its name holds a NUL.");
  std::filesystem::path step;
  // For "/srv/a/b" the steps are "/", "/srv", "/srv/a" and "/srv/a/b". Folders already there
  // answer EEXIST and keep their mode.
  for (const auto& part : std::filesystem::path(dir)) {
    step /= part;
    if (::mkdir(step.c_str(), 0700) == 0 || errno == EEXIST) continue;
    throw std::runtime_error("Cannot create folder " + dir + ": " + std::strerror(errno));
  }
  // mkdir also answers EEXIST when a plain file has the name, so the last step is checked to be a
  // folder.
  if (!FolderExists(dir)) throw std::runtime_error("Cannot create folder " + dir + ": not a folder");
}

void MakePrivate(const std::string& dir) {
  struct stat info {};
  if (HasNul(dir) || ::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  ::chmod(dir.c_str(), 0700);
  std::error_code ec;
  // The iterator enters a folder only on increment, after the body has set it to 0700, so a
  // subfolder its owner could not read before can now be walked.
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // lstat describes the entry itself, so a link matches neither branch below. chmod would follow
    // it and change a target that may lie outside the folder.
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) ::chmod(it->path().c_str(), 0700);
    else if (S_ISREG(info.st_mode)) ::chmod(it->path().c_str(), info.st_mode & 0700);
  }
}

void EnsurePrivateFile(const std::string& path) {
  if (HasNul(path)) return;
  // O_EXCL makes the open fail when the name is taken, so an existing file is neither opened nor
  // changed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

std::string ParentFolder(const std::string& filePath) {
  return std::filesystem::path(filePath).parent_path().string();
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat info {};
  if (HasNul(path) || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  // Seconds and nanoseconds are joined into one number: 5 s and 20 ns become 5000000020. Two
  // rewrites within the same second can thus still differ.
  return FileStamp{static_cast<uint64_t>(info.st_ino), static_cast<uint64_t>(info.st_size),
                   static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool FileExists(const std::string& path) {
  // With an error code passed in, a failed lookup gives false instead of an exception.
  std::error_code ec;
  return !HasNul(path) && std::filesystem::is_regular_file(path, ec);
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  return !HasNul(path) && std::filesystem::is_directory(path, ec);
}

namespace {

// The names of the entries directly in a folder that `keep` accepts, sorted.
template <typename Keep>
std::vector<std::string> NamesIn(const std::string& dir, Keep keep) {
  std::vector<std::string> names;
  if (HasNul(dir)) return names;
  std::error_code ec;
  // A folder that cannot be opened sets ec and yields the end iterator, so the loop body never
  // runs and the list stays empty.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (keep(entry, ec)) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> FileNamesIn(const std::string& dir) {
  return NamesIn(dir, [](const auto& entry, auto& ec) { return entry.is_regular_file(ec); });
}

std::vector<std::string> FolderNamesIn(const std::string& dir) {
  return NamesIn(dir, [](const auto& entry, auto& ec) { return entry.is_directory(ec); });
}

std::vector<std::string> DeviceNamesIn(const std::string& dir) {
  return NamesIn(dir, [](const auto& entry, auto& ec) { return entry.is_character_file(ec); });
}

std::string RegularFileInside(const std::string& folder, const std::string& relative) {
  // An absolute `relative` is refused because joining it with the root would discard the root.
  if (relative.empty() || relative.front() == '/' || HasNul(relative) || HasNul(folder)) return {};
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::canonical(folder, ec);
  if (ec) return {};
  // canonical resolves ".." and links and fails on a missing path, so "../x" or a link leading out
  // shows its real place before the comparison below.
  const std::filesystem::path target = std::filesystem::canonical(root / relative, ec);
  if (ec || !std::filesystem::is_regular_file(target, ec)) return {};
  // Inside means the root's components are a prefix of the target's.
  auto r = root.begin();
  auto t = target.begin();
  for (; r != root.end(); ++r, ++t) {
    // Comparing components, not text, keeps "/srv/web2/a" out of "/srv/web", although the one
    // string begins with the other.
    if (t == target.end() || *r != *t) return {};
  }
  return target.string();
}

bool RemoveFile(const std::string& path) {
  if (HasNul(path)) return false;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  // remove does not set ec for a missing file, which is why that counts as success.
  return !ec;
}

bool SamePath(const std::string& a, const std::string& b) {
  const auto normal = [](const std::string& path) {
    // "/a/./b/../c/" becomes "/a/c/" here and "/a/c" after the loop below, which leaves a lone "/"
    // alone.
    std::string text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  return normal(a) == normal(b);
}

std::optional<FileFacts> FactsOf(const std::string& path) {
  struct stat info {};
  if (HasNul(path) || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  FileFacts facts;
  facts.size = static_cast<uint64_t>(info.st_size);
  std::tm local{};
  // If the conversion fails, modifiedAt stays empty while the size is still given.
  if (localtime_r(&info.st_mtime, &local)) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    facts.modifiedAt = text;
  }
  return facts;
}

bool ChangeWorkingFolder(const std::string& dir) {
  return !HasNul(dir) && ::chdir(dir.c_str()) == 0;
}

int OpenRegularFile(const std::string& path, uint64_t& size) {
  if (HasNul(path)) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  // Checking the open descriptor rather than the path ties the type and size to the very file that
  // will be read. `size` is set only on success.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = static_cast<uint64_t>(info.st_size);
  return fd;
}

void CloseFile(int fd) { ::close(fd); }

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // Sized up front (archives run to tens of megabytes), so the text is not regrown and copied
  // as the chunks arrive; a file that changes meanwhile is still read to its end.
  std::string content;
  if (const auto stamp = StampOf(path)) content.reserve(static_cast<size_t>(stamp->size));
  // After a failed read the part already collected is dropped, so a caller never takes it for the
  // whole file.
  if (!ReadFileInChunks(path, [&](const char* data, size_t size) { content.append(data, size); }))
    return std::nullopt;
  return content;
}

bool ReadFileInChunks(const std::string& path,
                      const std::function<void(const char* data, size_t size)>& sink) {
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, size);
  if (fd < 0) return false;
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal arrived before any byte was read, so the read is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    sink(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

namespace {

bool WriteAll(int fd, const std::string& content) {
  const char* p = content.data();
  size_t left = content.size();
  // write may take fewer bytes than offered: if 60 of 100 are taken, the next round starts at byte
  // 60 with 40 left.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Makes a rename inside the folder durable: without it a crash may bring back the old name.
void SyncFolder(const std::string& dir) {
  // An empty folder stands for the working folder, as ParentFolder returns it for a bare name.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content,
                         FileAccess access) {
  if (HasNul(path)) return false;
  const std::string folder = ParentFolder(path);
  try {
    CreateFolderChain(folder);
  } catch (const std::exception&) {
    return false;
  }
  std::random_device rd;
  // Being in the target's folder keeps both names on one file system, which rename needs. The
  // random suffix together with O_EXCL stops two writers from sharing a temporary file.
  const std::string temp = path + ".tmp" + std::to_string(rd());
  const mode_t mode = access == FileAccess::kOwnerProgram ? 0700 : 0600;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // The content must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an incomplete file.
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  // close can still report a write error, so its result counts before the target is replaced.
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // A failed folder sync is not reported: the new file is already in place by then.
  SyncFolder(folder);
  return true;
}

bool AppendToFile(const std::string& path, const std::string& text) {
  if (HasNul(path)) return false;
  // O_APPEND moves to the current end as part of each write, so another writer's text is not
  // overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  if (HasNul(from) || HasNul(to)) return false;
  // rename fails across file systems, so both paths must lie on the same one.
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  SyncFolder(ParentFolder(to));
  return true;
}

}  // namespace tandaro::paths
