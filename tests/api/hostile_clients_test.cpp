// Clients that misbehave on the wire: many idle half-open connections, a body trickled one byte
// a second, and requests made of random bytes. The server must keep answering normal requests
// and never crash or hang. Raw sockets on 127.0.0.1 only.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "tests/api/api_client.h"
#include "tests/support/integrity_check.h"

namespace {

using namespace tandaro::test;
using Clock = std::chrono::steady_clock;

// A TCP socket closed when it goes out of scope.
class Socket {
 public:
  explicit Socket(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends everything; false when the peer has gone.
  bool Send(const std::string& bytes) const {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  void ShutdownWrite() const { ::shutdown(fd_, SHUT_WR); }
  // True when the peer has closed (or reset) the connection by the deadline; what it sent before
  // closing is appended to `received`.
  bool WaitClosed(Clock::time_point deadline, std::string* received = nullptr) const {
    char buf[4096];
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
      if (received) received->append(buf, static_cast<size_t>(n));
    }
  }
  // True when the peer has neither sent anything nor closed.
  bool StillQuiet() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }

 private:
  int fd_;
};

// Makes room for `needed` descriptors when the soft limit is lower (ulimit -n may be 1024).
void EnsureDescriptors(rlim_t needed) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed) return;
  limit.rlim_cur = std::min(needed, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}


double MillisecondsFor(const std::string& url, long& status) {
  const auto start = Clock::now();
  status = HttpGet(url).status;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST(HostileClients, ThreeHundredIdleHalfOpenConnectionsDoNotDelayANormalRequest) {
  EnsureDescriptors(2048);
  TestServer ts;
  AddMember(ts, "CHM001", "Akinyi Otieno", 5000);
  std::vector<Socket> idle;
  for (int i = 0; i < 300; ++i) {
    Socket s(ts.server().Port());
    ASSERT_TRUE(s.connected()) << "connection " << i;
    ASSERT_TRUE(s.Send("GET /api/sta"));  // a request line that never ends
    idle.push_back(std::move(s));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // all accepted and waiting

  // The best of three, so one scheduling hiccup on a busy machine does not decide the result.
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    long status = 0;
    best = std::min(best, MillisecondsFor(ts.Url("/api/state"), status));
    EXPECT_EQ(status, 200);
  }
  EXPECT_LT(best, 200.0) << "a normal request waited behind the idle connections";
  int stillHeld = 0;
  for (const Socket& s : idle) stillHeld += s.StillQuiet() ? 1 : 0;
  EXPECT_EQ(stillHeld, 300) << "the idle connections were not all held open during the test";
}

TEST(HostileClients, BodyTrickledOneByteASecondIsCutOffByTheIdleTimeout) {
  TempDir dir;
  const unsigned timeoutSeconds = 2;
  tandaro::app::TProgram program(dir.path(), 0, timeoutSeconds);
  ASSERT_TRUE(program.Start());
  TChamaApiThread& server = program.Server();

  Socket s(server.Port());
  ASSERT_TRUE(s.connected());
  ASSERT_TRUE(
      s.Send("POST /api/receipt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
             "application/json\r\nContent-Length: 400\r\n\r\n"));
  const auto start = Clock::now();
  const auto giveUp = start + std::chrono::seconds(timeoutSeconds * 4);
  bool cutOff = false;
  int bytesSent = 0;
  while (!cutOff && Clock::now() < giveUp) {
    if (!s.Send("{")) {
      cutOff = true;
      break;
    }
    ++bytesSent;
    cutOff = s.WaitClosed(Clock::now() + std::chrono::seconds(1));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_TRUE(cutOff) << "still connected after " << seconds << " s and " << bytesSent
                      << " trickled bytes";
  EXPECT_LE(seconds, timeoutSeconds + 2.5);

  const HttpAnswer after =
      HttpGet("http://127.0.0.1:" + std::to_string(server.Port()) + "/api/state");
  EXPECT_EQ(after.status, 200);
}

// One request of hostile bytes, drawn from the generator in one of three shapes: bytes only;
// a request line and headers with random parts; a well-formed POST to a ledger route whose JSON
// body has random bytes overwritten.
std::string RandomRequest(std::mt19937_64& rng) {
  auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  auto bytes = [&](size_t maxLen) {
    std::string out(pick(maxLen + 1), '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
  };
  static const char* const kRoutes[] = {
      "/api/state",        "/api/preset",           "/api/settings",       "/api/member",
      "/api/loan",         "/api/loan-view",        "/api/receipt",        "/api/receipt-view",
      "/api/import-mpesa", "/api/assign-unmatched", "/api/template",       "/api/merry-round",
      "/api/meeting-fine", "/api/report-preview",   "/api/export-reports", "/"};
  static const char* const kMethods[] = {"GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS"};
  static const char* const kBodies[] = {
      R"({"memberNo":"CHM009","fullName":"Wanjiru Kamau","openingShares":2500})",
      R"({"memberId":1,"paymentMode":"CASH","sharesKES":100,"welfareKES":20,"finesKES":5})",
      R"({"memberId":1,"principalKES":1000,"ratePctPerMonth":5,"monthsTerm":3})",
      R"({"memberId":1,"amountKES":50,"entryKind":"Late Arrival Fine","status":"Paid"})",
      R"({"cycleName":"2026","turnNo":0,"memberId":1,"potAmountKES":800})",
      R"({"csvContent":"QK1,2026-01-05,0712345678,Jane,CHM001,1500\nQK2,x,y,z,CHM001-LOAN,90"})",
      R"({"groupName":"Umoja","maxLoanMultiplier":3,"reserveRetainPct":10})"};
  std::string request;
  switch (pick(3)) {
    case 0:
      request = bytes(2000);
      break;
    case 1: {
      request = std::string(kMethods[pick(std::size(kMethods))]) + " " +
                (pick(2) ? kRoutes[pick(std::size(kRoutes))] : "/" + bytes(80)) +
                (pick(4) ? "" : "?" + bytes(40)) + (pick(3) ? " HTTP/1.1\r\n" : bytes(12));
      for (size_t h = pick(6); h > 0; --h) {
        switch (pick(4)) {
          case 0:
            request += "Content-Length: " + std::to_string(rng() % 100000) + "\r\n";
            break;
          case 1:
            request += "Transfer-Encoding: chunked\r\n";
            break;
          case 2:
            request += bytes(30) + ": " + bytes(60) + "\r\n";
            break;
          default:
            request += bytes(90) + "\r\n";
            break;
        }
      }
      request += "\r\n" + bytes(500);
      break;
    }
    default: {
      std::string body = kBodies[pick(std::size(kBodies))];
      for (size_t k = pick(6) + 1; k > 0; --k) body[pick(body.size())] = static_cast<char>(rng());
      request = std::string("POST ") + kRoutes[1 + pick(std::size(kRoutes) - 2)] +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                "Content-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body;
      break;
    }
  }
  return request;
}

TEST(HostileClients, RandomBytesNeverCrashOrHangTheServer) {
  const char* seedText = std::getenv("TANDARO_HOSTILE_SEED");
  const uint64_t seed = seedText ? std::strtoull(seedText, nullptr, 10)
                                 : static_cast<uint64_t>(std::random_device{}());
  std::printf("random request seed: %llu (TANDARO_HOSTILE_SEED repeats it)\n",
              static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  TestServer ts;
  AddMember(ts, "CHM001", "Akinyi Otieno", 50000);

  int hung = 0, refusedConnect = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::string request = RandomRequest(rng);
    Socket s(ts.server().Port());
    if (!s.connected()) {
      ++refusedConnect;
      continue;
    }
    s.Send(request);  // the server may close before taking it all
    s.ShutdownWrite();
    std::string answer;
    if (!s.WaitClosed(Clock::now() + std::chrono::seconds(5), &answer)) {
      ++hung;
      ADD_FAILURE() << "request " << i << " was neither answered nor closed";
    }
    if (!answer.empty()) {
      EXPECT_EQ(answer.rfind("HTTP/1.", 0), 0u) << "request " << i;
    }
  }
  EXPECT_EQ(refusedConnect, 0);
  EXPECT_EQ(hung, 0);

  ApiAnswer state = ApiGet(ts, "/api/state");
  EXPECT_EQ(state.status, 200);
  EXPECT_TRUE(state.json.is_object());
  EXPECT_EQ(AddMember(ts, "CHM777", "After The Storm", 10) > 0, true);
  EXPECT_EQ(IntegrityCheck(ts.db().DbPath()), "ok");
}

}  // namespace
