// The JSON result envelope every answer uses: {"ok":true,...} on success and
// {"ok":false,"error":"..."} on failure, written as valid UTF-8 whatever bytes the message holds.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

using TJson = nlohmann::json;

namespace tandaro::http {

// {"ok":false,"error":<message>} with invalid UTF-8 replaced so the answer is always valid JSON.
std::string FailureJson(const std::string& message);

// Reads a request body as a JSON object. An empty (after trimming) body or a value that is not an
// object gives nothing; a body that is not valid JSON throws the parser's error.
std::optional<TJson> ParseJsonObject(const std::string& body);

// Whether the text opens more than `limit` arrays or objects inside one another (brackets
// within strings do not count). Checked before parsing text from outside: the parser itself
// copes with any depth, but copying, comparing or writing a value recurses once per level.
bool NestedDeeperThan(std::string_view text, size_t limit);
// Deeper than anything this program writes or is sent (about five levels): text from outside
// that nests more is refused, or read as damaged.
inline constexpr size_t kMaxJsonDepth = 64;

// Text from outside the program (another service's answer, a file on disk, a text inside
// either) read as JSON: a discarded value when it is not JSON or nests deeper than
// kMaxJsonDepth, so no value read from outside is ever too deep to copy or write.
template <typename Json>
Json ParseOutsideJson(std::string_view text) {
  if (NestedDeeperThan(text, kMaxJsonDepth)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace tandaro::http
