/*
 * Answers GET requests for the application icon, the stylesheet and the shell script before other
 * routing sees them. The icon is handled first, from AppDir's ui/ folder alone; the two text files
 * go through a table and fall back from ui/ to the common folder. A file found is sent from disk,
 * and a missing one gets a substitute text or, for the PNG icon path, an empty 404. The return
 * value says whether the request was answered, whatever the status.
 */
#include "suite/core/shared_assets.h"

#include "http/senders.h"
#include "platform/paths.h"

namespace tandaro::suite {
namespace {

// Shown as the tab icon until the application ships its own.
constexpr const char* kBuiltInIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">"
    "<rect width=\"64\" height=\"64\" rx=\"16\" fill=\"#047857\"/>"
    "<text x=\"32\" y=\"42\" text-anchor=\"middle\" font-family=\"sans-serif\" "
    "font-weight=\"900\" font-size=\"28\" fill=\"#fff\">O</text></svg>";

// The missing body must be valid in the declared content type; a block comment is, in both CSS and
// JavaScript, so the page loads it as an empty file.
struct TTextAsset {
  const char* path;
  const char* fileName;
  const char* contentType;
  const char* missingBody;
};

constexpr TTextAsset kTextAssets[] = {
    {"/orvane-mobile-first.css", "orvane-mobile-first.css", "text/css; charset=utf-8",
     "/* orvane-mobile-first.css not found */"},
    {"/orvane-shell.js", "orvane-shell.js", "application/javascript; charset=utf-8",
     "/* orvane-shell not found */"},
};

// The status is 200 for substitutes too. With "no-cache" a browser must revalidate before reusing
// the text, so a file installed later can take its place.
void SendText(const std::string& body, const std::string& contentType, THttpResponse& response) {
  response.status = 200;
  response.contentType = contentType;
  response.SetHeader("Connection", "close");
  response.SetHeader("Cache-Control", "no-cache");
  response.body = body;
}

// The common/ folder beside AppDir: "/opt/suite/tandaro/" gives "/opt/suite/common/".
std::string CommonDir(const std::string& appDir) {
  // The size check in the loop below keeps a bare "/" from being stripped to nothing.
  std::string dir = appDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return tandaro::paths::WithTrailingSlash(tandaro::paths::ParentFolder(dir)) + "common/";
}

}  // namespace

bool ServeSharedAsset(const THttpRequest& request, const std::string& appDir,
                      THttpResponse& response) {
  if (request.method != "GET") return false;
  const std::string& path = request.path;
  if (path == "/favicon.ico" || path == "/app-icon.png") {
    // An empty result means no such regular file inside ui/, which selects the substitutes below.
    const std::string icon = tandaro::paths::RegularFileInside(appDir + "ui/", "app-icon.png");
    if (!icon.empty()) {
      tandaro::http::SendFile(icon, "image/png", response);
    } else if (path == "/favicon.ico") {
      SendText(kBuiltInIcon, "image/svg+xml", response);
    } else {
      // Only the favicon path has a built-in SVG; "/app-icon.png" answers 404 with no body, and
      // still returns true so the request goes no further.
      response.status = 404;
      response.contentType = "text/plain";
      response.body.clear();
    }
    return true;
  }
  for (const TTextAsset& asset : kTextAssets) {
    if (path != asset.path) continue;
    std::string file = tandaro::paths::RegularFileInside(appDir + "ui/", asset.fileName);
    // The application's own copy in ui/ wins; the common one is looked up only when that is
    // missing.
    if (file.empty()) file = tandaro::paths::RegularFileInside(CommonDir(appDir), asset.fileName);
    if (file.empty()) {
      SendText(asset.missingBody, asset.contentType, response);
    } else {
      tandaro::http::SendFile(file, asset.contentType, response);
    }
    return true;
  }
  return false;
}

}  // namespace tandaro::suite
