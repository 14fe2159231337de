/*
 * Looks up and sets the name and value pairs of a request or response by linear scan, so the first
 * match wins when a name repeats.
 */
#include "http/http_types.h"

#include "base/text_util.h"

std::string THttpRequest::QueryValue(const std::string& name) const {
  for (const auto& [key, value] : query)
    if (key == name) return value;
  return {};
}

std::string THttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (tandaro::text::EqualsIgnoreCaseAscii(key, name)) return value;
  return {};
}

std::string THttpRequest::QueryText() const {
  std::string text;
  for (const auto& [key, value] : query) {
    if (!text.empty()) text += '&';
    text += key + "=" + value;
  }
  return text;
}

// Names match by exact spelling here, unlike in Header; a name already present has its value
// overwritten and keeps its position.
void THttpResponse::SetHeader(const std::string& name, const std::string& value) {
  for (auto& header : headers) {
    if (header.first == name) {
      header.second = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}
