/*
 * Copies a variable's value out of getenv, keeping an unset variable distinct from an empty one.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace tandaro::environment {

std::optional<std::string> Value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace tandaro::environment
