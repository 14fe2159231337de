// Test helpers for the JSON API: posting and getting with parsed answers, the member names of an
// object in order (the order is part of the contract), and the print files a request left.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/http_client.h"
#include "tests/support/test_server.h"

namespace tandaro::test {

using OJson = nlohmann::ordered_json;

struct ApiAnswer {
  long status = 0;
  OJson json;
  std::string raw;
};

inline ApiAnswer ToApiAnswer(const HttpAnswer& http) {
  ApiAnswer a;
  a.status = http.status;
  a.raw = http.body;
  a.json = OJson::parse(http.body, nullptr, false);
  return a;
}

inline ApiAnswer ApiPost(TestServer& ts, const std::string& path, const OJson& body) {
  return ToApiAnswer(HttpPost(ts.Url(path), body.dump()));
}

inline ApiAnswer ApiPostRaw(TestServer& ts, const std::string& path, const std::string& body) {
  return ToApiAnswer(HttpPost(ts.Url(path), body));
}

inline ApiAnswer ApiGet(TestServer& ts, const std::string& pathAndQuery) {
  return ToApiAnswer(HttpGet(ts.Url(pathAndQuery)));
}

inline std::vector<std::string> Keys(const OJson& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Registers a member through the API and returns its id.
inline int64_t AddMember(TestServer& ts, const std::string& no, const std::string& name,
                         double shares, double welfare = 0, const std::string& phone = "") {
  ApiAnswer a = ApiPost(ts, "/api/member",
                        {{"memberNo", no}, {"fullName", name}, {"phoneNo", phone},
                         {"openingShares", shares}, {"openingWelfare", welfare}});
  EXPECT_EQ(a.status, 200) << a.raw;
  return a.json.value("memberId", int64_t{0});
}

// The temporary print files ("print_…") left in updates/.
inline std::vector<std::string> PrintFilesLeft(const TestServer& ts) {
  std::vector<std::string> left;
  for (const auto& name : tandaro::paths::FileNamesIn(ts.appDir().File("updates/")))
    if (name.rfind("print_", 0) == 0) left.push_back(name);
  return left;
}

inline void ExpectRefusal(const ApiAnswer& a, long status, const std::string& error) {
  EXPECT_EQ(a.status, status) << a.raw;
  EXPECT_EQ(a.raw, "{\"ok\":false,\"error\":" + OJson(error).dump() + "}");
}

}  // namespace tandaro::test
