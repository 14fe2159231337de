// A shared library loaded at run time and unloaded when the object goes out of scope.
#pragma once

#include <string>

namespace tandaro::dl {

class Library {
 public:
  explicit Library(const std::string& path);  // not loaded when the file is missing or unusable
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace tandaro::dl
