/*
 * Turns a request body into an object without a parse exception: unreadable text becomes a
 * discarded value, which fails is_object().
 */
#include "suite/records/record_text.h"

namespace tandaro::suite {

nlohmann::ordered_json OrderedBodyObject(const std::string& body) {
  auto value = nlohmann::ordered_json::parse(tandaro::text::Trim(body), nullptr,
                                             /*allow_exceptions=*/false);
  return value.is_object() ? value : nlohmann::ordered_json::object();
}

}  // namespace tandaro::suite
