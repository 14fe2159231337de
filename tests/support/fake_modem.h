// A GSM modem on a pseudo-terminal for tests: it answers the AT exchange of sending a text
// like a modem (or answers ERROR, or stays silent, for a chosen number), tells its model and
// IMEI ("SIM800 R14.18", 861234567890123) when asked, and records every number and text it was
// given. With echo on (the factory setting of many modems) it first sends back what it reads.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tandaro::test {

class FakeModem {
 public:
  // Numbers that get ERROR or no answer at all after their text.
  FakeModem(std::string erroring, std::string silent, bool echo = false)
      : erroring_(std::move(erroring)), silent_(std::move(silent)), echo_(echo) {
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
      if (echo_) Say(std::string(buffer, static_cast<size_t>(count)));
      for (;;) {
        if (pending.rfind("AT+GMM\r\n", 0) == 0) {
          pending.erase(0, 8);
          Say("AT+GMM\r\r\nSIM800 R14.18\r\n\r\nOK\r\n");
        } else if (pending.rfind("AT+CGSN\r\n", 0) == 0) {
          pending.erase(0, 9);
          Say("AT+CGSN\r\r\n861234567890123\r\n\r\nOK\r\n");
        } else if (pending.rfind("AT+CMGF=1\r", 0) == 0) {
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
  bool echo_;
  int master_ = -1, slave_ = -1;
  std::string port_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<std::string> received_;
  std::thread thread_;
};

}  // namespace tandaro::test
