// The GSM modem sender against a fake modem on a pseudo-terminal: the test answers the AT
// exchange like a modem (or answers ERROR, or stays silent for a chosen number) and records
// every number and text it was given.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/api/api_client.h"

using namespace tandaro::test;

namespace {

class FakeModem {
 public:
  // Numbers that get ERROR or no answer at all after their text.
  FakeModem(std::string erroring, std::string silent)
      : erroring_(std::move(erroring)), silent_(std::move(silent)) {
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("pty");
    port_ = name;
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeModem() {
    stop_ = true;
    thread_.join();
    ::close(master_);
    ::close(slave_);
  }
  const std::string& Port() const { return port_; }
  // "number|text" for every message the modem received.
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
  }

 private:
  void Say(const std::string& text) { (void)!::write(master_, text.data(), text.size()); }

  void Run() {
    std::string pending, number;
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      char buffer[256];
      const ssize_t count = ::read(master_, buffer, sizeof buffer);
      if (count <= 0) continue;
      pending.append(buffer, static_cast<size_t>(count));
      for (;;) {
        if (pending.rfind("AT+CMGF=1\r", 0) == 0) {
          pending.erase(0, 10);
          Say("\r\nOK\r\n");
        } else if (pending.rfind("AT+CMGS=\"", 0) == 0 &&
                   pending.find("\"\r") != std::string::npos) {
          const size_t end = pending.find("\"\r");
          number = pending.substr(9, end - 9);
          pending.erase(0, end + 2);
          Say("\r\n> ");
        } else if (!number.empty() && pending.find('\x1A') != std::string::npos) {
          const size_t end = pending.find('\x1A');
          {
            std::lock_guard<std::mutex> guard(lock_);
            received_.push_back(number + "|" + pending.substr(0, end));
          }
          pending.erase(0, end + 1);
          if (number == erroring_)
            Say("\r\n+CMS ERROR: 500\r\n");
          else if (number != silent_)
            Say("\r\n+CMGS: 7\r\n\r\nOK\r\n");
          number.clear();
        } else {
          break;
        }
      }
    }
  }

  std::string erroring_, silent_;
  int master_ = -1, slave_ = -1;
  std::string port_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<std::string> received_;
  std::thread thread_;
};

}  // namespace

TEST(ModemSms, SendsEachRecipientAndCountsASilentModemAsNotSent) {
  FakeModem modem("", "+254700000002");
  TestServer ts;
  const std::string text = "Habari Wanjiru's group: ada ya € 100\x1A done";
  const ApiAnswer a = ApiPost(ts, "/api/orvane/sms/send",
                              {{"recipient", "0712345678,,254700000002,+254 711 000 111"},
                               {"message", text},
                               {"channel", "Modem"},
                               {"modemPort", modem.Port()}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.json["sentCount"], 2);
  EXPECT_EQ(a.json["totalCount"], 4);
  const std::string sent = "Habari Wanjiru's group: ada ya € 100 done";
  EXPECT_EQ(modem.Received(),
            (std::vector<std::string>{"+254712345678|" + sent, "+254700000002|" + sent,
                                      "+254711000111|" + sent}));
  const OJson log = ApiGet(ts, "/api/orvane/info").json["smsLogs"][0];
  EXPECT_EQ(log["channel"], "GSM Modem (" + modem.Port() + ")");
  EXPECT_EQ(log["recipients"], 4);
}

TEST(ModemSms, NothingSentOrNoModemIsRefused) {
  FakeModem modem("+254712345678", "");
  TestServer ts;
  const std::string error =
      "The GSM modem on %s did not respond to AT+CMGS. Check the SIM card and signal.";
  for (const std::string& port : {modem.Port(), std::string("/etc/passwd"), std::string("COM1")}) {
    std::string expected = error;
    expected.replace(expected.find("%s"), 2, port);
    ExpectRefusal(ApiPost(ts, "/api/orvane/sms/send",
                          {{"recipient", "0712345678"},
                           {"message", "x"},
                           {"channel", "modem"},
                           {"modemPort", port}}),
                  422, expected);
  }
  EXPECT_EQ(modem.Received().size(), 1u);
}
