/*
 * Tests SilentPeer in both modes over real loopback sockets, with a GreetingServer as the relay
 * target that sends one fixed text and records what reaches it. Clients connect with ConnectTo and
 * read with time-bounded polls, and each test checks what a client sees (bytes, nothing, end of
 * stream) against the peer's counters Accepted, ServerBytes, Silent and Deaf. WaitFor polls every
 * 5 ms for up to 20 s, so a slow machine delays a test rather than failing it. A connection counts
 * as silent when a 300 ms read brings no bytes and no end of stream.
 */
#include "support/silent_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testsupport::SilentPeer;

// A connected socket to 127.0.0.1:port, or -1.
int ConnectTo(int port) {
  // A failed socket() gives -1; the check on the connect line then skips connect and the function
  // returns -1.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Reads what arrives within the wait; "closed" is set at end of stream.
std::string ReadFor(int fd, std::chrono::milliseconds wait, bool* closed) {
  std::string text;
  *closed = false;
  const auto end = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < end) {
    pollfd entry{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // A remaining time that rounds down to 0 would make poll return at once and the loop spin, so
    // the wait is at least 1 ms. A poll time-out or error just loops until the deadline.
    if (poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) continue;
    char buffer[256];
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    // recv gives 0 at end of stream; a negative result (an error) also ends the read and is
    // reported as closed.
    if (got <= 0) {
      *closed = true;
      break;
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

template <typename Condition>
bool WaitFor(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// What arrives until at least `bytes` have come or the stream ends, within
// WaitFor's bound.
std::string ReadAtLeast(int fd, size_t bytes, bool* closed) {
  std::string got;
  // Each round reads for 20 ms and appends, so data that comes in pieces still adds up. For
  // example, "hello world" may come as "hello" then " world" and ends the wait at 11 bytes. The
  // result can exceed `bytes` when more arrives in the same round.
  WaitFor([&] {
    got += ReadFor(fd, 20ms, closed);
    return got.size() >= bytes || *closed;
  });
  return got;
}

// A target that greets each connection with a fixed text and records what it
// receives.
class GreetingServer {
 public:
  explicit GreetingServer(std::string greeting) : greeting_(std::move(greeting)) {
    // The address's port is left 0, so the kernel picks a free port; getsockname reads it back
    // into port_.
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listen_, 4);
    getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Only the first connection is served: it is greeted, then its bytes are recorded until the
    // client closes or stop_ is set. Polls time out every 50 ms so that stop_ is seen.
    thread_ = std::thread([this] {
      pollfd entry{listen_, POLLIN, 0};
      while (!stop_ && poll(&entry, 1, 50) == 0) {
      }
      if (stop_) return;
      const int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      send(fd, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
      while (!stop_) {
        pollfd in{fd, POLLIN, 0};
        if (poll(&in, 1, 50) <= 0) continue;
        char buffer[256];
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0) break;
        // Received() runs on the test thread, so each append is made under the mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buffer, static_cast<size_t>(got));
      }
      close(fd);
    });
  }
  ~GreetingServer() {
    // The thread only checks stop_ between 50 ms polls, so join can take up to about that long.
    stop_ = true;
    thread_.join();
    close(listen_);
  }
  int Port() const { return port_; }
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  std::string greeting_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

// The next connection is accepted (the peer's `accepted`th) and left
// silent, its socket open.
void ExpectTheNextConnectionLeftSilent(const SilentPeer& peer, int accepted) {
  const int later = ConnectTo(peer.Port());
  ASSERT_GE(later, 0);
  // Waiting for the count shows the peer itself took the connection, not just the kernel's
  // backlog.
  EXPECT_TRUE(WaitFor([&] { return peer.Accepted() == accepted; }));
  bool closed = false;
  EXPECT_EQ(ReadFor(later, 300ms, &closed), "");
  EXPECT_FALSE(closed);
  close(later);
}

TEST(SilentPeerTest, AcceptSilentKeepsTheConnectionOpenAndSendsNothing) {
  SilentPeer peer;
  ASSERT_TRUE(peer.Ok()) << peer.Error();
  EXPECT_GT(peer.Port(), 0);
  const int fd = ConnectTo(peer.Port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WaitFor([&] { return peer.Accepted() == 1; }));
  ASSERT_EQ(send(fd, "hello?", 6, MSG_NOSIGNAL), 6);
  // Starting at true means the EXPECT_FALSE below passes only because ReadFor resets the flag.
  bool closed = true;
  EXPECT_EQ(ReadFor(fd, 300ms, &closed), "");
  EXPECT_FALSE(closed);
  close(fd);
}

TEST(SilentPeerTest, ForwardsBothWaysUntilTheServerBytesThenGoesSilent) {
  GreetingServer server("hello world");
  {
    // Unlimited enough: everything passes both ways.
    SilentPeer open("127.0.0.1", server.Port(), 1000);
    ASSERT_TRUE(open.Ok()) << open.Error();
    const int fd = ConnectTo(open.Port());
    ASSERT_GE(fd, 0);
    bool closed = true;
    ASSERT_EQ(ReadAtLeast(fd, 11, &closed), "hello world");
    ASSERT_EQ(send(fd, "abc", 3, MSG_NOSIGNAL), 3);
    EXPECT_TRUE(WaitFor([&] { return server.Received() == "abc"; })) << server.Received();
    EXPECT_EQ(open.ServerBytes(), 11u);
    EXPECT_FALSE(open.Silent());
    close(fd);
  }
}

TEST(SilentPeerTest, StopsEveryConnectionAfterTheServerBytesWithSocketsOpen) {
  GreetingServer server("hello world");
  // With a limit of 5, only "hello" of "hello world" is passed on before the peer goes silent.
  SilentPeer peer("localhost", server.Port(), 5);
  ASSERT_TRUE(peer.Ok()) << peer.Error();
  const int fd = ConnectTo(peer.Port());
  ASSERT_GE(fd, 0);
  bool closed = false;
  ASSERT_EQ(ReadAtLeast(fd, 5, &closed), "hello");
  ASSERT_TRUE(WaitFor([&] { return peer.Silent(); }));
  // The send succeeds because the socket stays open, yet the server's empty record shows none of
  // it was relayed.
  ASSERT_EQ(send(fd, "late", 4, MSG_NOSIGNAL), 4);
  EXPECT_EQ(ReadFor(fd, 300ms, &closed), "");
  EXPECT_FALSE(closed);
  EXPECT_EQ(server.Received(), "");
  EXPECT_EQ(peer.ServerBytes(), 5u);

  // A later connection finds the whole server silent.
  ExpectTheNextConnectionLeftSilent(peer, 2);
  close(fd);
}

TEST(SilentPeerTest, AfterTheDeafBytesTheServerStillSendsButTakesNothing) {
  GreetingServer server("hello world");
  // Deaf after 5 bytes, silent only after 1000, so all 11 greeting bytes still reach the client.
  SilentPeer peer("127.0.0.1", server.Port(), 5, 1000);
  ASSERT_TRUE(peer.Ok()) << peer.Error();
  const int fd = ConnectTo(peer.Port());
  ASSERT_GE(fd, 0);
  bool closed = false;
  ASSERT_EQ(ReadAtLeast(fd, 11, &closed), "hello world");
  EXPECT_TRUE(peer.Deaf());
  EXPECT_FALSE(peer.Silent());
  ASSERT_EQ(send(fd, "late", 4, MSG_NOSIGNAL), 4);
  // Nothing is expected to arrive, so there is no condition to wait on; 300 ms gives a relay time
  // to show up.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(server.Received(), "");

  // A later connection finds the server deaf: it is not passed on.
  ExpectTheNextConnectionLeftSilent(peer, 2);
  close(fd);
}

TEST(SilentPeerTest, DestructorClosesTheHeldConnections) {
  int fd = -1;
  {
    SilentPeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Error();
    fd = ConnectTo(peer.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitFor([&] { return peer.Accepted() == 1; }));
  }
  bool closed = false;
  // ReadFor returns early at end of stream, so the 10 s bound only matters if the destructor left
  // the socket open.
  ReadFor(fd, 10s, &closed);
  EXPECT_TRUE(closed);
  close(fd);
}

TEST(SilentPeerTest, RefusesTargetsBeyondLoopback) {
  for (const char* host : {"10.0.0.1", "192.168.1.1", "example.org", "::1", ""}) {
    SilentPeer peer(host, 5432, 10);
    EXPECT_FALSE(peer.Ok()) << host;
  }
  SilentPeer badPort("127.0.0.1", 0, 10);
  EXPECT_FALSE(badPort.Ok());
}

}  // namespace
