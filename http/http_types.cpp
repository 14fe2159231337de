#include "http/http_types.h"

std::string THttpRequest::QueryValue(const std::string& name) const {
  for (const auto& [key, value] : query)
    if (key == name) return value;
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

void THttpResponse::SetHeader(const std::string& name, const std::string& value) {
  for (auto& header : headers) {
    if (header.first == name) {
      header.second = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}
