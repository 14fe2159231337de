/*
 * Ties one dlopen handle to the object's life; after a failed load, lookups give null and nothing
 * is closed.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace tandaro::dl {

Library::Library(const std::string& path) { handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

Library::~Library() {
  if (handle_) ::dlclose(handle_);
}

void* Library::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

}  // namespace tandaro::dl
