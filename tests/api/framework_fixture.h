// A live server for hostile-input tests of the framework's routes: every outside service aimed
// at a closed port on 127.0.0.1 (or at one stand-in), the desktop and printer tools (xdg-open,
// notify-send, zenity, lp, lpstat) replaced by stand-ins that fail at once, saved passwords
// sealed with a key in a temporary configuration folder, and the update restart kept from
// ending the test process. Views() is what the user interface would read back: the framework's
// GET answers and the state document, as one text to compare before and after a request.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/api/api_client.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tandaro::test {

// A port nothing listens on: every outbound call is refused at once.
inline constexpr const char* kClosedService = "http://127.0.0.1:9";

class FrameworkServer {
 public:
  // `prepare` runs on the fresh AppDir before the program starts (files on disk to start from);
  // `servicesBase` is where every outside service is reached (the SMS gateway at its "/mspace").
  explicit FrameworkServer(const std::function<void(const TempDir&)>& prepare = nullptr,
                           const std::string& servicesBase = kClosedService) {
    for (const char* tool : {"xdg-open", "notify-send", "zenity", "lp", "lpstat"}) {
      WriteWholeFile(tools_.File(tool), "#!/bin/sh\nexit 1\n");
      ::chmod(tools_.File(tool).c_str(), 0755);
    }
    env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", config_.path()));
    env_.push_back(std::make_unique<ScopedEnv>(
        "PATH", tools_.path() + ":" + std::string(::getenv("PATH"))));
    env_.push_back(std::make_unique<ScopedEnv>("ORVANE_MSPACE_URL", servicesBase + "/mspace"));
    env_.push_back(std::make_unique<ScopedEnv>("ORVANE_API_BASE", servicesBase));
    for (const char* name : {"VAULT", "PAYSTACK", "PAYPAL", "PAYPAL_SANDBOX",
                             "AFRICASTALKING", "AFRICASTALKING_SANDBOX", "TWILIO", "VONAGE",
                             "CLICKSEND", "RESEND", "SENDGRID", "BREVO", "MAILGUN", "POSTMARK",
                             "GRAPH"})
      env_.push_back(
          std::make_unique<ScopedEnv>(std::string("ORVANE_") + name + "_BASE", servicesBase));
    server_ = std::make_unique<TestServer>(prepare);
    server_->program().Manager().SetProcessExit([](int) {});
    server_->program().Manager().SetUpdateStarter([](const std::vector<std::string>&) {
      return false;
    });
  }

  TestServer& ts() { return *server_; }
  std::string Data(const std::string& name) const {
    return server_->appDir().File("data/" + name);
  }

  // What every screen reads back, as one text. A support ticket's resend count and last try
  // are left out: the background cycle changes them on its own clock, whatever is asked.
  std::string Views() {
    std::string all;
    for (const char* path :
         {"/api/orvane/info", "/api/orvane/rbac/config", "/api/orvane/customers",
          "/api/orvane/business-profile", "/api/orvane/backup/status", "/api/state"})
      all += std::string(path) + " " + HttpGet(server_->Url(path)).body + "\n";
    const std::string tries = ",\"sendTries\":", lastTry = "\"lastTriedAt\":";
    for (size_t at = 0; (at = all.find(tries, at)) != std::string::npos;) {
      const size_t last = all.find(lastTry, at);
      if (last == std::string::npos) break;
      all.erase(at, all.find_first_not_of("0123456789", last + lastTry.size()) - at);
    }
    return all;
  }

 private:
  TempDir config_, tools_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  std::unique_ptr<TestServer> server_;
};

}  // namespace tandaro::test
