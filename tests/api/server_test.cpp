// Routing and response conventions of the local server, over real HTTP.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "http/json_envelope.h"
#include "tests/support/http_client.h"
#include "tests/support/test_server.h"

using namespace tandaro::test;

namespace {

// Compared as exact text, so the order of the members matters too.
const char* const kUnknown = "{\"ok\":false,\"error\":\"Requested action is not available.\"}";

}  // namespace

TEST(ApiServer, ServesThePageAndTheFontWithTheirHeaders) {
  TestServer ts;
  struct Case {
    // The expected answer for each path. The query string plays no part in finding the page, and
    // the font's body is given with its length because it contains zero bytes that would otherwise
    // end the string.
    std::string path, type, cache, body;
  } cases[] = {
      {"/", "text/html; charset=utf-8", "no-cache", "<!doctype html><title>T</title>"},
      {"/index.html", "text/html; charset=utf-8", "no-cache", "<!doctype html><title>T</title>"},
      {"/index.html?v=3&x", "text/html; charset=utf-8", "no-cache",
       "<!doctype html><title>T</title>"},
      {"/fonts/fontawesome.ttf", "font/ttf", "public, max-age=86400",
       std::string("\0\1\0\0font", 8)},
  };
  for (const auto& c : cases) {
    HttpAnswer a = HttpGet(ts.Url(c.path));
    EXPECT_EQ(a.status, 200) << c.path;
    EXPECT_EQ(a.headers["content-type"], c.type) << c.path;
    EXPECT_EQ(a.headers["cache-control"], c.cache) << c.path;
    EXPECT_EQ(a.headers["connection"], "close") << c.path;
    EXPECT_EQ(a.body, c.body) << c.path;
  }
}

// Paths are matched with their case, and a known path with the wrong method gets the same 404 as
// an unknown one, not a 405.
TEST(ApiServer, UnmatchedRoutesGetTheUnknownRouteEnvelope) {
  TestServer ts;
  struct Case {
    std::string method, path;
  } cases[] = {
      {"POST", "/"},           {"GET", "/API/STATE"},  {"GET", "/api/nothing"},
      {"PUT", "/api/member"},  {"GET", "/Index.html"}, {"DELETE", "/index.html"},
      {"GET", "/fonts/other.ttf"},
  };
  for (const auto& c : cases) {
    HttpAnswer a = HttpRequest(c.method, ts.Url(c.path), "");
    EXPECT_EQ(a.status, 404) << c.method << " " << c.path;
    EXPECT_EQ(a.body, kUnknown) << c.method << " " << c.path;
    EXPECT_EQ(a.headers["content-type"], "application/json; charset=utf-8");
    EXPECT_EQ(a.headers["cache-control"], "no-cache");
    EXPECT_EQ(a.headers["connection"], "close");
  }
}

TEST(ApiServer, MissingStaticFileIsAPlainNotFound) {
  TestServer ts;
  // The file goes after the server has started, so the page has to be looked up when it is
  // requested.
  std::filesystem::remove(ts.appDir().File("ui/index.html"));
  HttpAnswer a = HttpGet(ts.Url("/"));
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.body, "Not found");
  // The plain answer is not the JSON envelope and carries no caching header.
  EXPECT_EQ(a.headers.count("cache-control"), 0u);
}

TEST(ApiServer, OversizedBodyIsRefusedAndTheServerCarriesOn) {
  TestServer ts;
  // One byte over the limit, the smallest body that must be refused.
  std::string huge(TChamaApiThread::kMaxBodyBytes + 1, 'a');
  HttpAnswer a = HttpPost(ts.Url("/api/member"), huge);
  EXPECT_EQ(a.status, 413);
  EXPECT_EQ(a.body, "{\"ok\":false,\"error\":\"Request body is too large.\"}");
  // A further request shows that the refusal cost only that one request and not the server.
  EXPECT_EQ(HttpGet(ts.Url("/")).status, 200);
}

// The requests are handed straight to the handler, because a client in this test connects from the
// same machine and could not appear as another computer.
TEST(ApiServer, ApiIsRefusedToOtherComputersButThePageIsNot) {
  TestServer ts;
  THttpRequest request;
  request.method = "GET";
  request.fromLoopback = false;
  // The last path has no route, yet it gets 403 and not 404: the origin is checked before the
  // route is looked up.
  for (const char* path : {"/api/state", "/api/member", "/api/anything"}) {
    request.path = path;
    // A fresh response for each path, so nothing left from the one before can satisfy the checks.
    THttpResponse response;
    ts.server().HandleRequest(request, response);
    EXPECT_EQ(response.status, 403) << path;
    EXPECT_EQ(response.body,
              "{\"ok\":false,\"error\":\"This ledger only accepts requests from this computer "
              "until Staff Access is set up.\"}");
  }
  for (const char* path : {"/", "/fonts/fontawesome.ttf"}) {
    request.path = path;
    THttpResponse response;
    ts.server().HandleRequest(request, response);
    EXPECT_EQ(response.status, 200) << path;
  }
}

// The path is left unset and handed over directly, since an HTTP client would send at least a
// slash.
TEST(ApiServer, EmptyPathIsTheIndexPage) {
  TestServer ts;
  THttpRequest request;
  request.method = "GET";
  request.fromLoopback = true;
  THttpResponse response;
  ts.server().HandleRequest(request, response);
  EXPECT_EQ(response.status, 200);
  // The handler names the file to send and does not load it into the body.
  EXPECT_EQ(response.filePath, ts.appDir().File("ui/index.html"));
}

TEST(ApiServer, ManyClientsAtOnceAreAllAnswered) {
  TestServer ts;
  std::vector<std::thread> clients;
  // Sixteen threads count into it at once, so it has to be atomic.
  std::atomic<int> ok{0};
  for (int i = 0; i < 16; ++i) {
    clients.emplace_back([&] {
      for (int j = 0; j < 10; ++j)
        if (HttpGet(ts.Url("/api/nothing")).status == 404) ++ok;
    });
  }
  // Joining first makes the count final: 16 clients x 10 requests = 160. A thread destroyed while
  // still joinable would end the program.
  for (auto& t : clients) t.join();
  EXPECT_EQ(ok.load(), 160);
}

// Blank text and valid JSON that is not an object give no value; broken JSON throws. Callers have
// to handle both.
TEST(JsonEnvelope, ParseJsonObjectCases) {
  using tandaro::http::ParseJsonObject;
  EXPECT_FALSE(ParseJsonObject("").has_value());
  EXPECT_FALSE(ParseJsonObject(" \r\n\t ").has_value());
  EXPECT_FALSE(ParseJsonObject("[1,2]").has_value());
  EXPECT_FALSE(ParseJsonObject("\"text\"").has_value());
  EXPECT_FALSE(ParseJsonObject("42").has_value());
  ASSERT_TRUE(ParseJsonObject("{\"a\":1}").has_value());
  EXPECT_EQ((*ParseJsonObject(" {\"a\":1} "))["a"], 1);
  try {
    ParseJsonObject("{\"a\":");
    // Reached only if nothing was thrown; FAIL records the failure and returns from the test.
    FAIL() << "invalid JSON was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("parse error"), std::string::npos);
  }
}

// The message goes into the envelope as data, so quotes, backslashes and line breaks must be
// escaped or they would break the JSON around them.
TEST(JsonEnvelope, FailureTextIsAlwaysValidJson) {
  using tandaro::http::FailureJson;
  EXPECT_EQ(FailureJson("Quote \" and \\ and\nline"),
            "{\"ok\":false,\"error\":\"Quote \\\" and \\\\ and\\nline\"}");
  // A message with bytes that are not UTF-8 still gives parseable JSON.
  const std::string broken = FailureJson(std::string("bad \xff\xfe byte"));
  // Only parsing is required here; what stands in for the bad bytes is left open.
  EXPECT_NO_THROW(TJson::parse(broken));
}
