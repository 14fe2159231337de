// How the business records read the texts a request sends: a member's value as text, and a
// request body with its members in the order they were sent.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "base/text_util.h"

namespace tandaro::suite {

// A value as the records store it: a string as it is, null (or a missing member) as "", any
// other value as its compact JSON text (12, true, {"a":1}).
template <class Json>
std::string ValueText(const Json& value) {
  if (value.is_string()) return value.template get<std::string>();
  if (value.is_null()) return {};
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The member's value as text, trimmed; "" when it is missing.
template <class Json>
std::string TrimmedMember(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? std::string() : tandaro::text::Trim(ValueText(*it));
}

// A request body read as an object with its members in the order sent: trimmed; empty, not JSON
// or not an object gives an empty object.
nlohmann::ordered_json OrderedBodyObject(const std::string& body);

}  // namespace tandaro::suite
