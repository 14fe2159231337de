/*
 * Narrows a gateway's answer step by step: AnswerObject gives an object or null, and the member
 * readers accept that null, so callers can chain them without checking in between.
 */
#include "suite/services/gateway_json.h"

#include "http/json_envelope.h"

namespace tandaro::suite {

TOrderedJson AnswerObject(const HttpResult& result) {
  // The HTTP status is not looked at, so an error answer with a JSON object body is returned as
  // well.
  if (!result.ok) return nullptr;
  TOrderedJson value = tandaro::http::ParseOutsideJson<TOrderedJson>(result.answer);
  return value.is_object() ? value : TOrderedJson(nullptr);
}

TOrderedJson ObjectMember(const TOrderedJson& value, const char* name) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(name);
  return it != value.end() && it->is_object() ? *it : TOrderedJson(nullptr);
}

std::string StringMember(const TOrderedJson& value, const char* name, const std::string& fallback) {
  if (!value.is_object()) return fallback;
  const auto it = value.find(name);
  return it != value.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::string CompactJson(const TOrderedJson& value) {
  return value.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace);
}

}  // namespace tandaro::suite
