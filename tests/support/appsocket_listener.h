// A receipt printer's AppSocket (JetDirect) port for tests, on an ephemeral loopback port: each
// connection the spooler makes is one job, read to its end and kept byte for byte.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace tandaro::test {

class AppSocketListener {
 public:
  AppSocketListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      if (listener_ >= 0) ::close(listener_);
      throw std::runtime_error("the AppSocket listener could not open a loopback port");
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~AppSocketListener() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  AppSocketListener(const AppSocketListener&) = delete;
  AppSocketListener& operator=(const AppSocketListener&) = delete;

  int Port() const { return port_; }

  // The bytes of the next job that arrived whole (the spooler closed its connection), waiting up
  // to `limit`; nothing when none came.
  std::optional<std::string> NextJob(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> held(lock_);
    if (!arrived_.wait_for(held, limit, [this] { return !jobs_.empty(); })) return std::nullopt;
    std::string job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

 private:
  // Waits for the descriptor to become readable, a short while at a time, until stopped.
  bool Readable(int fd) const {
    while (!stop_) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 50) > 0) return true;
    }
    return false;
  }

  void Run() {
    while (Readable(listener_)) {
      const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      std::string job;
      char buffer[4096];
      ssize_t count = -1;
      while (Readable(peer) && (count = ::read(peer, buffer, sizeof buffer)) > 0)
        job.append(buffer, static_cast<size_t>(count));
      ::close(peer);
      if (count != 0) continue;  // stopped or broken before the job's end
      std::lock_guard<std::mutex> held(lock_);
      jobs_.push_back(std::move(job));
      arrived_.notify_all();
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<std::string> jobs_;
  std::thread thread_;
};

}  // namespace tandaro::test
