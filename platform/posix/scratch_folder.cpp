/*
 * Makes a uniquely named folder in the constructor and deletes the whole tree in the destructor,
 * with path_ linking the two.
 */
#include "platform/scratch_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/environment.h"

namespace tandaro::paths {

TScratchFolder::TScratchFolder() {
  std::string base = tandaro::environment::Value("TMPDIR").value_or("");
  if (base.empty()) base = "/tmp";
  std::string pattern = base + "/tandaro-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp creates the folder with mode 0700.
  if (!mkdtemp(buffer.data())) throw std::runtime_error("Cannot create a temporary folder.");
  path_ = buffer.data();
}

TScratchFolder::~TScratchFolder() {
  // Taking an error_code makes a failed removal report there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tandaro::paths
