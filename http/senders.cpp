/*
 * Fills a THttpResponse either with JSON text in its body or with the path of a file to stream;
 * the two refusals build their text and go through SendJson.
 */
#include "http/senders.h"

#include "http/json_envelope.h"
#include "platform/paths.h"

namespace tandaro::http {

const char* const kJsonType = "application/json; charset=utf-8";

void SendJson(std::string text, int status, THttpResponse& response) {
  response.status = status;
  response.contentType = kJsonType;
  response.SetHeader("Connection", "close");
  response.SetHeader("Cache-Control", "no-cache");
  response.body = std::move(text);
  // Drops a file path set earlier, so that the response carries only the text.
  response.filePath.clear();
}

void SendFile(const std::string& filePath, const std::string& contentType,
              THttpResponse& response) {
  if (!tandaro::paths::FileExists(filePath)) {
    response.status = 404;
    response.contentType.clear();
    response.body = "Not found";
    return;
  }
  response.status = 200;
  response.contentType = contentType;
  response.SetHeader("Connection", "close");
  // The test is for a prefix: "font/ttf" and "font/woff2" may be cached for 86400 seconds, one
  // day.
  response.SetHeader("Cache-Control", contentType.rfind("font/", 0) == 0
                                          ? "public, max-age=86400"
                                          : "no-cache");
  response.filePath = filePath;
}

void SendUnknownAction(THttpResponse& response) {
  SendJson("{\"ok\":false,\"error\":\"Requested action is not available.\"}", 404, response);
}

void SendRoleRefusal(const char* message, THttpResponse& response) {
  const nlohmann::ordered_json answer = {
      {"ok", false}, {"rbacDenied", true}, {"error", message}};
  // Dumping the object escapes quotes and backslashes in the message, which must be valid UTF-8
  // because dump throws on anything else.
  SendJson(answer.dump(), 403, response);
}

}  // namespace tandaro::http
