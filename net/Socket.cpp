// The portable part of SocketIO: connecting to the first address of a host
// that answers, with overlapping attempts, on the platform's pieces.
#include "net/Socket.h"

#include <algorithm>

namespace quorl::SocketIO {

// Tests set this hook to answer names that are resolved in place of the asked host; while it is
// unset, or when it answers an empty list, the host itself is resolved.
std::function<std::vector<std::string>(const char* host)>& _hostsForTests() {
  static std::function<std::vector<std::string>(const char*)> hosts;
  return hosts;
}

namespace {

using Clock = std::chrono::steady_clock;

struct Attempt {
  Handle handle;
  Clock::time_point end;  // its own time-out or the total; max when neither
};

// Rounds up, so a wait never ends before `t`: 1.2 ms left gives 2, and a passed point gives 0.
int64_t msUntil(Clock::time_point t, Clock::time_point now) {
  return t <= now ? 0 : std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
}

}  // namespace

// `handle` is kNoHandle unless the result is ok; each failing step (startup, resolution,
// connection) has its own result.
OpenResult open(const char* host, uint32_t port, uint32_t timeoutMs, uint32_t totalMs, Handle& handle) {
  handle = kNoHandle;
  if (!_startup()) return OpenResult::startupFailed;
  std::vector<Address> addresses;
  std::vector<std::string> standIns;
  if (_hostsForTests()) standIns = _hostsForTests()(host ? host : "");
  if (standIns.empty()) _resolve(host ? host : "", port, addresses);
  for (const std::string& name : standIns) _resolve(name.c_str(), port, addresses);
  if (addresses.empty()) return OpenResult::resolveFailed;
  _ConnectPieces system;
  handle = _connectFirst(addresses, timeoutMs, totalMs, system);
  return handle == kNoHandle ? OpenResult::connectFailed : OpenResult::ok;
}

// Starts addresses in order, a new one every kStaggerMs while fewer than kMaxAttempts are in
// flight, and answers the first whose connect finishes; every other handle is closed before it
// returns.
Handle _connectFirst(const std::vector<Address>& addresses, uint32_t timeoutMs, uint32_t totalMs,
                     _ConnectPieces& pieces) {
  using std::chrono::milliseconds;
  // A total of 0 means no overall limit.
  const Clock::time_point totalEnd = totalMs ? pieces.now() + milliseconds(totalMs) : Clock::time_point::max();
  std::vector<Attempt> attempts;
  std::vector<Handle> connecting;
  std::vector<uint8_t> ended;
  size_t next = 0;
  Clock::time_point nextStart = pieces.now();
  Handle won = kNoHandle;
  while (won == kNoHandle) {
    const Clock::time_point now = pieces.now();
    if (now >= totalEnd) break;
    const bool mayStart = next < addresses.size() && attempts.size() < kMaxAttempts;
    if (mayStart && (attempts.empty() || now >= nextStart)) {
      bool connected = false;
      const Handle h = pieces.start(addresses[next++], connected);
      // An address that could not even be started is skipped at once.
      if (h == kNoHandle) continue;
      // A connect that completed at once still has to pass `finish`; one that fails it is closed
      // and the next address is taken.
      if (connected && pieces.finish(h)) {
        won = h;
        break;
      }
      if (connected) {
        pieces.close(h);
        continue;
      }
      // With timeoutMs 0 an attempt is bounded only by the total.
      attempts.push_back({h, timeoutMs ? std::min(now + milliseconds(timeoutMs), totalEnd) : totalEnd});
      nextStart = now + milliseconds(kStaggerMs);
      continue;
    }
    // Reached with no attempts only when no address is left to start.
    if (attempts.empty()) break;  // every address tried and failed
    // Wait for the first of: a connect ending, an attempt's time-out, the
    // next address's turn, the total.
    int64_t wait = -1;
    // Keeps the fewest ms until any finite point; `wait` stays -1 when none is finite.
    const auto nearer = [&](Clock::time_point t) {
      if (t != Clock::time_point::max()) wait = wait < 0 ? msUntil(t, now) : std::min(wait, msUntil(t, now));
    };
    nearer(totalEnd);
    if (mayStart) nearer(nextStart);
    for (const Attempt& a : attempts) nearer(a.end);
    connecting.clear();
    for (const Attempt& a : attempts) connecting.push_back(a.handle);
    ended.assign(attempts.size(), 0);
    pieces.wait(connecting, wait > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(wait), ended);
    const Clock::time_point after = pieces.now();
    size_t kept = 0;
    for (size_t i = 0; i < attempts.size(); i++) {
      const Attempt a = attempts[i];
      // Only the first ended attempt that finishes wins; an ended one that fails, or one past its
      // end, is closed.
      if (won == kNoHandle && ended[i] && pieces.finish(a.handle)) {
        won = a.handle;
      } else if (won != kNoHandle || ended[i] || after >= a.end) {
        pieces.close(a.handle);
        nextStart = after;  // a failed address hands its turn on at once
      } else {
        attempts[kept++] = a;
      }
    }
    attempts.resize(kept);
  }
  // Attempts still in flight when the total ran out are closed here.
  for (const Attempt& a : attempts)
    if (a.handle != won) pieces.close(a.handle);
  return won;
}

}  // namespace quorl::SocketIO
