// What of a folder other users of the computer could reach: every entry, at any depth, whose
// mode is not this user's only (folders 0700, files 0600, or 0700 for a program).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tandaro::test {

// "<path> <octal mode>" for each entry that is not private, the folder itself included; empty
// when all are.
inline std::vector<std::string> NotPrivate(const std::string& dir) {
  std::vector<std::string> found;
  auto check = [&](const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return;
    const unsigned mode = info.st_mode & 07777;
    const bool ok = S_ISDIR(info.st_mode) ? mode == 0700 : (mode == 0600 || mode == 0700);
    if (ok) return;
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", mode);
    found.push_back(path.string() + " " + octal);
  };
  check(dir);
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    check(it->path());
  return found;
}

}  // namespace tandaro::test
