// The socket layer's bounds: a connect that gets no answer gives up after
// its time-out instead of the system's minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Rounds.h"
#include "Support.h"
#include "net/Socket.h"

using namespace quorl;
using namespace quorl::test;

namespace {

// A loopback listener that never accepts, with its queue filled: the
// kernel then drops further connection requests without an answer.
struct Unanswering {
  int listener = -1;
  uint16_t port = 0;
  std::vector<int> queued;

  Unanswering() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 0) != 0) return;
    socklen_t length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    for (int i = 0; i < 4; i++) {
      SocketIO::Handle h;
      if (SocketIO::open("127.0.0.1", port, 200, 0, h) != SocketIO::OpenResult::ok) break;
      queued.push_back(static_cast<int>(h));
    }
  }
  ~Unanswering() {
    for (int fd : queued) close(fd);
    if (listener >= 0) close(listener);
  }
};

// A connect to a host that never answers ends at its nearest bound: within
// ten times a connect bounded at 300 ms (and at least 10 s), where the
// other bounds would take 30 s.
TEST(SocketIO, ConnectGivesUpAtItsNearestBound) {
  Unanswering server;
  ASSERT_NE(server.port, 0);
  ASSERT_FALSE(server.queued.empty());
  using Clock = std::chrono::steady_clock;
  auto opened = [&](uint32_t eachMs, uint32_t totalMs) {
    SocketIO::Handle h = SocketIO::kNoHandle;
    const SocketIO::OpenResult r = SocketIO::open("127.0.0.1", server.port, eachMs, totalMs, h);
    EXPECT_EQ(h, SocketIO::kNoHandle);
    return r;
  };
  const Clock::time_point began = Clock::now();
  EXPECT_EQ(opened(300, 0), SocketIO::OpenResult::connectFailed);
  const Clock::duration baseline = Clock::now() - began;
  // Without its time-out the system gives up after about two minutes.
  ASSERT_LT(baseline, std::chrono::seconds(30)) << "the 300-ms time-out did not end the connect";
  // Each case below ends at 300 ms, or at 30 s when the nearest bound is missed.
  const Clock::duration limit = std::max<Clock::duration>(baseline * 10, std::chrono::seconds(10));
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";
  // Deadline 0: the socket layer alone, its addresses' total at 300 ms.
  const struct { uint32_t connectMs, deadlineMs; std::string error; } cases[] = {
      {30000, 0, ""},
      {300, 30000, "cannot connect to 127.0.0.1:" + std::to_string(server.port)},
      {30000, 300, "request timed out after 0.3 seconds"},  // in the deadline's own words
  };
  for (const auto& c : cases) {
    LimitsScope limits;
    const Clock::time_point start = Clock::now();
    if (c.deadlineMs == 0) {
      EXPECT_EQ(opened(c.connectMs, 300), SocketIO::OpenResult::connectFailed);
    } else {
      Http::limits().connectTimeoutMs = c.connectMs;
      Http::limits().requestDeadlineMs = c.deadlineMs;
      EXPECT_EQ(str(Http::get(Url::withCString(url.c_str()))->error), c.error);
    }
    EXPECT_LT(Clock::now() - start, limit) << c.connectMs << "/" << c.deadlineMs;
  }
}

// Connects on a clock of the test's own (ms): address i's connect fails fails[i] ms after it starts (silent
// ones past every time-out; 0: connected at once, then unusable). When each started and the most open at
// once are recorded.
struct PlayedConnects : SocketIO::_ConnectPieces {
  std::vector<int64_t> fails, started;
  int64_t clock = 0;
  size_t open = 0, mostOpen = 0;
  Clock::time_point now() override { return Clock::time_point(std::chrono::milliseconds(clock)); }
  SocketIO::Handle start(const SocketIO::Address& a, bool& connected) override {
    connected = fails[a.length] == 0;
    started[a.length] = clock;
    mostOpen = std::max(mostOpen, ++open);
    return a.length;
  }
  void wait(const std::vector<SocketIO::Handle>& connecting, int32_t ms, std::vector<uint8_t>& ended) override {
    clock += ms;
    for (SocketIO::Handle h : connecting) clock = std::min(clock, started[h] + fails[h]);
    for (size_t k = 0; k < connecting.size(); k++) ended[k] = started[connecting[k]] + fails[connecting[k]] <= clock;
  }
  bool finish(SocketIO::Handle) override { return false; }
  void close(SocketIO::Handle) override { open--; }
};

// Generated addresses that never answer, silent or failing (at once or later), a quarter of the rounds a
// crowd of silent ones: each is tried kStaggerMs after the one before, or as soon as an attempt ends, never
// while kMaxAttempts are open nor once the total has passed; every one tried is closed.
TEST(SocketIO, AttemptsTakeTurnsWithinTheirCap) {
  std::mt19937 rng(::testing::UnitTest::GetInstance()->random_seed());
  for (int round = 0; round < rounds(400); round++) {
    const bool crowd = round % 4 == 0;
    const int64_t timeoutMs = crowd ? 30000 : 100 + rng() % 20000, totalMs = crowd || rng() % 2 ? 0 : 1 + rng() % 20000;
    PlayedConnects net;
    std::vector<SocketIO::Address> addresses(crowd ? 40 : 1 + rng() % 70);
    for (uint32_t i = 0; i < addresses.size(); i++)
      addresses[i].length = i, net.started.push_back(-1), net.fails.push_back(crowd || rng() % 2 ? 1ll << 40 : rng() % 600);
    ASSERT_EQ(SocketIO::_connectFirst(addresses, uint32_t(timeoutMs), uint32_t(totalMs), net), SocketIO::kNoHandle);
    const int64_t last = totalMs ? totalMs : INT64_MAX;  // no attempt starts or lasts past the total
    const auto ends = [&](size_t j) { return std::min(net.started[j] + std::min(net.fails[j], timeoutMs), last); };
    for (size_t k = 1; k < addresses.size() && net.started[k - 1] >= 0; k++) {
      const int64_t before = net.started[k - 1];
      int64_t firstEnd = ends(k - 1);  // of the attempts open once the one before had started
      size_t open = 1;
      for (size_t j = 0; j + 1 < k; j++)
        if (ends(j) > before) open++, firstEnd = std::min(firstEnd, ends(j));
      const int64_t turn = open < SocketIO::kMaxAttempts ? std::min(firstEnd, before + int64_t(SocketIO::kStaggerMs)) : firstEnd;
      ASSERT_EQ(net.started[k], turn < last ? turn : -1) << k << ", round " << round;
    }
    EXPECT_EQ(net.open, 0u);
    ASSERT_TRUE(crowd ? net.mostOpen == SocketIO::kMaxAttempts : net.mostOpen <= SocketIO::kMaxAttempts) << net.mostOpen;
  }
}

TEST(SocketIO, SendAndReceiveOnAPair) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  EXPECT_EQ(SocketIO::send(fds[0], "hello", 5), 5);
  char buffer[8];
  EXPECT_EQ(SocketIO::receive(fds[1], buffer, sizeof buffer), 5);
  SocketIO::setReceiveTimeout(fds[1], 50);
  EXPECT_LT(SocketIO::receive(fds[1], buffer, sizeof buffer), 0);  // times out
  SocketIO::close(fds[0]);
  EXPECT_EQ(SocketIO::receive(fds[1], buffer, sizeof buffer), 0);  // end of stream
  // Writing to a closed peer fails instead of raising SIGPIPE.
  EXPECT_LT(SocketIO::send(fds[1], "x", 1), 0);
  SocketIO::close(fds[1]);

  Socket holder;
  holder.handle = socket(AF_INET, SOCK_STREAM, 0);
  holder.open = 1;
  EXPECT_EQ(str(holder.description()), "<Socket>(" + std::to_string(holder.handle) + ", 1)");
  holder.close();
  EXPECT_EQ(holder.handle, -1);
  EXPECT_EQ(holder.open, 0);
}

}  // namespace
