/*
 * Converts between request or answer text and JSON values, and builds the failure envelope.
 */
#include "api/json_envelope.h"

#include "ledger/text_util.h"

namespace tandaro::api {

std::string DumpJson(const TJson& value) {
  // With the replace handler, bytes that are not valid UTF-8 become the replacement character; the
  // default handler would throw.
  return value.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

std::string FailureJson(const std::string& message) {
  TJson envelope;
  envelope["ok"] = false;
  envelope["error"] = message;
  return DumpJson(envelope);
}

std::optional<TJson> ParseJsonObject(const std::string& body) {
  // Checked before parsing because the parser throws on empty input, while a blank body should
  // count as no object.
  if (tandaro::text::Trim(body).empty()) return std::nullopt;
  TJson value = TJson::parse(body);
  if (!value.is_object()) return std::nullopt;
  return value;
}

}  // namespace tandaro::api
