// Request routing and the response conventions shared by every answer.
#include <sys/stat.h>

#include "api/uapi.h"
#include "suite/core/uorvane.h"

namespace {

const char* const kJsonType = "application/json; charset=utf-8";
const char* const kUnknownRoute =
    "{\"ok\":false,\"error\":\"Requested action is not available.\"}";

}  // namespace

void TChamaApiThread::SendJson(std::string text, int status, THttpResponse& response) {
  response.status = status;
  response.contentType = kJsonType;
  response.SetHeader("Connection", "close");
  response.SetHeader("Cache-Control", "no-cache");
  response.body = std::move(text);
  response.filePath.clear();
}

void TChamaApiThread::SendFile(const std::string& filePath, const std::string& contentType,
                               THttpResponse& response) {
  struct stat info {};
  if (::stat(filePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    response.status = 404;
    response.contentType.clear();
    response.body = "Not found";
    return;
  }
  response.status = 200;
  response.contentType = contentType;
  response.SetHeader("Connection", "close");
  response.SetHeader("Cache-Control", contentType.rfind("font/", 0) == 0
                                          ? "public, max-age=86400"
                                          : "no-cache");
  response.filePath = filePath;
}

void TChamaApiThread::HandleRequest(const THttpRequest& incoming, THttpResponse& response) {
  if (manager_) {
    TDispatchResult result;
    if (manager_->Dispatch(incoming, result)) {
      // The body is sent as bytes whatever its type, so images and downloads stay intact.
      response.status = result.status;
      response.contentType = result.contentType;
      response.SetHeader("Connection", "close");
      response.SetHeader("Cache-Control", "no-cache");
      response.body = std::move(result.body);
      return;
    }
  }

  const std::string path = incoming.path.empty() ? "/" : incoming.path;
  const std::string& method = incoming.method;
  try {
    if (method == "GET" && (path == "/" || path == "/index.html")) {
      SendFile(appDir_ + "ui/index.html", "text/html; charset=utf-8", response);
      return;
    }
    if (method == "GET" && path == "/fonts/fontawesome.ttf") {
      SendFile(appDir_ + "ui/fontawesome.ttf", "font/ttf", response);
      return;
    }
    std::lock_guard<std::mutex> lock(requestLock_);
    for (const Route& route : routes_) {
      if (method == route.method && path == route.path) {
        route.handler(incoming, response);
        return;
      }
    }
    SendJson(kUnknownRoute, 404, response);
  } catch (const std::exception& e) {
    SendJson(tandaro::api::FailureJson(e.what()), 500, response);
  }
}
