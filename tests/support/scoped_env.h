// Setting or unsetting an environment variable for the life of a test object, the old value put
// back afterwards (PATH for recording fakes, the variables the machine id is seeded from).
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>

namespace tandaro::test {

class ScopedEnv {
 public:
  // Sets the variable to the value, or unsets it when there is no value.
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = ::getenv(name_.c_str())) saved_ = old;
    Apply(value);
  }
  ~ScopedEnv() { Apply(saved_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace tandaro::test
