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
  if (tandaro::text::Trim(body).empty()) return std::nullopt;
  TJson value = TJson::parse(body);
  if (!value.is_object()) return std::nullopt;
  return value;
}

}  // namespace tandaro::http
