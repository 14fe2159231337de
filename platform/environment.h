// The process environment: the one place the program reads environment variables.
#pragma once

#include <optional>
#include <string>

namespace tandaro::environment {

// The variable's value, or nothing when it is not set.
std::optional<std::string> Value(const char* name);

}  // namespace tandaro::environment
