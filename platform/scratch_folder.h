// A private folder for files that live only while one piece of work needs them, such as an
// uploaded document handed to an outside tool that reads files, not memory.
#pragma once

#include <string>

namespace tandaro::paths {

// Creates a new folder only this user can enter (0700) in the system's folder for temporary
// files ($TMPDIR, else /tmp), and removes it with everything in it when destroyed.
class TScratchFolder {
 public:
  // Throws std::runtime_error when the folder cannot be created.
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  // The path of `name` inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace tandaro::paths
