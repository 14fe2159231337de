// The interface's files over real HTTP: what is served from ui/, with which type and headers,
// and that no address (however written or encoded) reaches a file outside ui/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/http_client.h"
#include "tests/support/test_server.h"

using namespace tandaro::test;

namespace {

// A served interface: modules in a subfolder, a stylesheet, a link that stays inside ui/ and
// one that leads out of it to the database.
void LayOutInterface(TestServer& ts) {
  WriteWholeFile(ts.appDir().File("ui/main.js"), "import './screens/home.js';\n");
  WriteWholeFile(ts.appDir().File("ui/screens/home.js"), "export default {};\n");
  WriteWholeFile(ts.appDir().File("ui/app.css"), "body{}\n");
  WriteWholeFile(ts.appDir().File("ui/notes.sqlite3"), "not a served kind");
  WriteWholeFile(ts.appDir().File("secret.js"), "outside");
  std::filesystem::create_symlink(ts.appDir().File("ui/screens/home.js"),
                                  ts.appDir().File("ui/home-link.js"));
  std::filesystem::create_symlink(ts.appDir().File("data/tandaro.sqlite3"),
                                  ts.appDir().File("ui/db.js"));
  std::filesystem::create_symlink(ts.appDir().File("secret.js"),
                                  ts.appDir().File("ui/screens/out.js"));
}

}  // namespace

TEST(StaticFiles, ServesFilesInsideUiWithTheirTypes) {
  TestServer ts;
  LayOutInterface(ts);
  struct Case {
    const char* path;
    const char* type;
    const char* body;
  } cases[] = {
      {"/ui/main.js", "text/javascript; charset=utf-8", "import './screens/home.js';\n"},
      {"/ui/screens/home.js", "text/javascript; charset=utf-8", "export default {};\n"},
      {"/ui/app.css", "text/css; charset=utf-8", "body{}\n"},
      {"/ui/home-link.js", "text/javascript; charset=utf-8", "export default {};\n"},
      {"/ui/index.html", "text/html; charset=utf-8", "<!doctype html><title>T</title>"},
  };
  for (const auto& c : cases) {
    HttpAnswer a = HttpGet(ts.Url(c.path));
    EXPECT_EQ(a.status, 200) << c.path;
    EXPECT_EQ(a.headers["content-type"], c.type) << c.path;
    EXPECT_EQ(a.headers["cache-control"], "no-cache") << c.path;
    EXPECT_EQ(a.body, c.body) << c.path;
  }
}

TEST(StaticFiles, PagesCarryAPolicyThatAllowsOnlyTheProgramsOwnScripts) {
  TestServer ts;
  for (const char* path : {"/", "/index.html", "/ui/index.html"}) {
    HttpAnswer a = HttpGet(ts.Url(path));
    const std::string policy = a.headers["content-security-policy"];
    EXPECT_NE(policy.find("default-src 'self';"), std::string::npos) << path;
    EXPECT_NE(policy.find("script-src 'self';"), std::string::npos) << path;
    EXPECT_NE(policy.find("object-src 'none'"), std::string::npos) << path;
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos) << path;
  }
  EXPECT_EQ(HttpGet(ts.Url("/ui/main.js")).headers.count("content-security-policy"), 0u);
}

TEST(StaticFiles, NothingOutsideUiIsReachable) {
  TestServer ts;
  LayOutInterface(ts);
  const char* paths[] = {
      "/ui/../data/tandaro.sqlite3",
      "/ui/%2e%2e/data/tandaro.sqlite3",
      "/ui/%2E%2E/data/tandaro.sqlite3",
      "/ui/%2e%2e%2fdata%2ftandaro.sqlite3",
      "/ui/..%2fdata%2ftandaro.sqlite3",
      "/ui/.%2e/secret.js",
      "/ui/screens/../../secret.js",
      "/ui/./main.js",
      "/ui//main.js",
      "/ui/%2fetc%2fpasswd",
      "/ui/..%5csecret.js",
      "/ui/%00",
      "/ui/db.js",           // a link out of ui/ to the database
      "/ui/screens/out.js",  // a link out of ui/
      "/ui/notes.sqlite3",   // a kind of file that is never served
      "/ui/",
      "/ui/screens",
      "/ui/missing.js",
      "/data/tandaro.sqlite3",
      "/../data/tandaro.sqlite3",
  };
  for (const char* path : paths) {
    HttpAnswer a = HttpGet(ts.Url(path));
    EXPECT_EQ(a.status, 404) << path;
    EXPECT_EQ(a.body.find("SQLite format"), std::string::npos) << path;
    EXPECT_EQ(a.body.find("outside"), std::string::npos) << path;
  }
}

// The HTTP library cuts a decoded path at a NUL byte before it reaches the route; the route
// refuses one on its own all the same.
TEST(StaticFiles, PathsWithControlBytesAreRefused) {
  TestServer ts;
  LayOutInterface(ts);
  for (const std::string& path :
       {std::string("/ui/main.js\0.css", 16), std::string("/ui/main.js\n"),
        std::string("/ui/\x7fmain.js")}) {
    THttpRequest request;
    request.method = "GET";
    request.path = path;
    request.fromLoopback = true;
    THttpResponse response;
    ts.server().HandleRequest(request, response);
    EXPECT_EQ(response.status, 404);
    EXPECT_TRUE(response.filePath.empty());
  }
}
