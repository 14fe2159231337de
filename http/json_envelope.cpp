/*
 * Builds failure answers and screens incoming JSON, with a depth scan that reads the text without
 * parsing it.
 */
#include "http/json_envelope.h"

#include "http/json_writer.h"
#include "base/text_util.h"

namespace tandaro::http {

std::string FailureJson(const std::string& message) {
  std::string out = "{\"ok\":false,\"error\":";
  AppendJsonString(out, message);
  out += '}';
  return out;
}

std::optional<TJson> ParseJsonObject(const std::string& body) {
  // The parser throws on empty input, so a blank body is answered before reaching it.
  if (tandaro::text::Trim(body).empty()) return std::nullopt;
  TJson value = TJson::parse(body);
  if (!value.is_object()) return std::nullopt;
  return value;
}

// With limit 2, "[[[" gives true at the third bracket, while "[][][]" never passes depth 1 and
// gives false.
bool NestedDeeperThan(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth test above keeps a stray closer from wrapping the unsigned count.
      --depth;
    }
  }
  return false;
}

}  // namespace tandaro::http
