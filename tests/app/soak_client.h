// A person at the meeting talking to the running program: a base address (this computer,
// 127.0.0.1, or the second address of the test's network, which the server sees as another
// computer), the session token of a sign-in, and the tally that every client of the soak shares
// of what was asked and how it was answered.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/http_client.h"

namespace tandaro::test {

// Requests by kind, and the answers nobody expected (the first few kept in full).
class SoakTally {
 public:
  void Count(const std::string& kind) {
    std::lock_guard<std::mutex> guard(lock_);
    ++counts_[kind];
  }
  void Unexpected(const std::string& what) {
    std::lock_guard<std::mutex> guard(lock_);
    if (surprises_.size() < 20) surprises_.push_back(what);
    ++surpriseCount_;
  }
  int Of(const std::string& kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = counts_.find(kind);
    return found == counts_.end() ? 0 : found->second;
  }
  int SurpriseCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return surpriseCount_;
  }
  std::vector<std::string> Surprises() const {
    std::lock_guard<std::mutex> guard(lock_);
    return surprises_;
  }
  // "kind n, kind n, ..." in name order.
  std::string Summary() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::string text;
    for (const auto& [kind, n] : counts_)
      text += (text.empty() ? "" : ", ") + kind + " " + std::to_string(n);
    return text;
  }

 private:
  mutable std::mutex lock_;
  std::map<std::string, int> counts_;
  std::vector<std::string> surprises_;
  int surpriseCount_ = 0;
};

class SoakClient {
 public:
  SoakClient(std::string name, std::string base, SoakTally& tally)
      : name_(std::move(name)), base_(std::move(base)), tally_(tally) {}

  const std::string& Name() const { return name_; }
  const std::string& Token() const { return token_; }

  // Signs in; true with the token kept when the server answered 200 with one.
  bool SignIn(const std::string& username, const std::string& pin) {
    const HttpAnswer a = HttpPost(base_ + "/api/orvane/rbac/login",
                                  nlohmann::json{{"username", username}, {"pin", pin}}.dump());
    const auto answer = nlohmann::json::parse(a.body, nullptr, false);
    if (a.status != 200 || !answer.is_object()) return false;
    token_ = answer.value("token", "");
    tally_.Count("sign-in");
    return !token_.empty();
  }

  HttpAnswer Get(const std::string& path) const { return HttpGet(WithToken(path)); }
  HttpAnswer Post(const std::string& path, const nlohmann::json& body) const {
    return HttpPost(WithToken(path), body.dump());
  }
  HttpAnswer Delete(const std::string& path) const {
    return HttpRequest("DELETE", WithToken(path), "");
  }
  // The same without the session, as a client that never signed in.
  HttpAnswer PostAnonymous(const std::string& path, const nlohmann::json& body) const {
    return HttpPost(base_ + path, body.dump());
  }

  // Counts the request under its kind and checks the answer: one of the statuses, and a JSON
  // object whose first member is "ok". Anything else is noted as unexpected. Returns whether
  // the status was the first one given (the hoped-for outcome).
  bool Expect(const HttpAnswer& a, std::initializer_list<long> statuses,
              const std::string& kind) const {
    tally_.Count(kind);
    bool known = false;
    for (long status : statuses) known = known || a.status == status;
    const auto answer = nlohmann::ordered_json::parse(a.body, nullptr, false);
    const bool envelope = answer.is_object() && !answer.empty() && answer.begin().key() == "ok";
    if (!known || !envelope)
      tally_.Unexpected(name_ + " " + kind + ": " + std::to_string(a.status) + " " +
                        a.body.substr(0, 300) + (a.error.empty() ? "" : " (" + a.error + ")"));
    return a.status == *statuses.begin();
  }

  // Checks an answer of the state document: 200 and the key figures.
  void ExpectState(const HttpAnswer& a) const {
    tally_.Count("state");
    const auto state = nlohmann::json::parse(a.body, nullptr, false);
    if (a.status != 200 || !state.is_object() || !state.contains("kpis"))
      tally_.Unexpected(name_ + " state: " + std::to_string(a.status) + " " +
                        a.body.substr(0, 300));
  }

  // Checks a refusal of the gate: the status and the exact answer it gives for the role.
  void ExpectRefused(const HttpAnswer& a, long status, const char* member, const char* message,
                     const std::string& kind) const {
    tally_.Count("refused " + kind);
    const std::string expected =
        nlohmann::ordered_json{{"ok", false}, {member, true}, {"error", message}}.dump();
    if (a.status != status || a.body != expected)
      tally_.Unexpected(name_ + " refused " + kind + ": " + std::to_string(a.status) + " " +
                        a.body.substr(0, 300));
  }

 private:
  std::string WithToken(const std::string& path) const {
    if (token_.empty()) return base_ + path;
    return base_ + path + (path.find('?') == std::string::npos ? "?" : "&") +
           "_orv_tok=" + token_;
  }

  std::string name_;
  std::string base_;
  std::string token_;
  SoakTally& tally_;
};

}  // namespace tandaro::test
