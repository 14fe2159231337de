/*
 * Maps a request path to a file in the interface's folder and answers with it or with a 404.
 * ServeUiFile first turns the address into a relative path, then requires a known extension and a
 * path of plain names before RegularFileInside looks at the disk. Its result tells the caller
 * whether the address was claimed, and a 404 counts as claimed.
 */
#include "http/static_files.h"

#include <array>
#include <utility>

#include "http/senders.h"
#include "platform/paths.h"

namespace tandaro::http {

const char* const kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; frame-src 'self' blob: data:; "
    "object-src 'none'; base-uri 'self'";

namespace {

// The count must match the rows: a larger one would leave pairs of null pointers, which
// UiContentType would then compare with a string.
constexpr std::array<std::pair<const char*, const char*>, 11> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".ttf", "font/ttf"},
    {".woff2", "font/woff2"},
    {".txt", "text/plain; charset=utf-8"},
}};

// A relative path made only of plain names: no empty, "." or ".." segment, no leading "/",
// no backslash or control character. The path arrives percent-decoded, so "%2e%2e" is "..".
bool IsPlainRelativePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    // Steps over the slash; after the last segment, start is one past the size and the loop ends.
    // For "a/b" it goes 0, 2, 4.
    start = end + 1;
  }
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  }
  return true;
}

void NotFound(THttpResponse& response) {
  response.status = 404;
  response.contentType.clear();
  response.body = "Not found";
  response.filePath.clear();
}

}  // namespace

std::string UiContentType(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  // A dot followed by a slash belongs to a folder, so "v1.2/readme" has no extension. The
  // comparison below is exact, so ".CSS" is not known.
  if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return {};
  const std::string extension = fileName.substr(dot);
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  return {};
}

bool ServeUiFile(const THttpRequest& request, const std::string& uiDir, THttpResponse& response) {
  if (request.method != "GET") return false;
  // An empty path is treated as "/". The conditional makes a temporary string, which the reference
  // keeps alive until the function returns.
  const std::string& path = request.path.empty() ? std::string("/") : request.path;
  std::string relative;
  if (path == "/" || path == "/index.html") {
    relative = "index.html";
  } else if (path == "/fonts/fontawesome.ttf") {
    relative = "fontawesome.ttf";
  } else if (path.rfind("/ui/", 0) == 0) {
    // Cuts off the four characters of "/ui/": "/ui/css/app.css" becomes "css/app.css". A bare
    // "/ui/" leaves an empty path, which ends in the 404.
    relative = path.substr(4);
  } else {
    return false;
  }
  const std::string type = UiContentType(relative);
  const std::string file = IsPlainRelativePath(relative) && !type.empty()
                               ? tandaro::paths::RegularFileInside(uiDir, relative)
                               : std::string();
  if (file.empty()) {
    NotFound(response);
    return true;
  }
  SendFile(file, type, response);
  // Tested by prefix because the type also carries a charset.
  if (type.rfind("text/html", 0) == 0)
    response.SetHeader("Content-Security-Policy", kContentSecurityPolicy);
  return true;
}

}  // namespace tandaro::http
