/*
 * A loopback TCP listener on a kernel-chosen port. In AcceptSilent mode it accepts clients and
 * never answers them. In ForwardThenSilent mode it relays each client to a loopback target. Once
 * the target has sent a set number of bytes, client bytes stop reaching it (deaf). At a second
 * count, nothing is read from either side (silent). One background thread polls the wake eventfd,
 * the listening socket and both sockets of each pair. serverBytes_ counts target bytes over all
 * pairs. The destructor sets stop_ and signals the eventfd, so the thread ends before the sockets
 * close.
 */
#include "support/silent_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

namespace {

// An IPv4 loopback address for the host, or false: this peer never reaches
// beyond the machine.
bool LoopbackAddress(const std::string& host, in_addr* address) {
  const std::string text = host == "localhost" ? std::string("127.0.0.1") : host;
  if (inet_pton(AF_INET, text.c_str(), address) != 1) return false;
  // After ntohl, the top byte is the first octet, so any 127.x.y.z address yields 127.
  return (ntohl(address->s_addr) >> 24) == 127;
}

// Resetting to -1 makes a repeat call do nothing, so both closePair and the destructor may reach
// the same descriptor.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// One accepted client and, when forwarding, its target socket. toClient and toServer hold bytes
// read from one side and not yet written to the other.
struct Pair {
  int client = -1;
  int server = -1;
  std::string toClient;
  std::string toServer;
  bool silent = false;  // nothing is read from either side any more
  bool deaf = false;    // nothing from the client reaches the server any more
};

}  // namespace

// Both flags start set, so every accepted client gets a pair without a target socket; such a pair
// is never polled, and the client waits unanswered.
SilentPeer::SilentPeer() : mode_(Mode::AcceptSilent) {
  silent_.store(true);
  deaf_.store(true);
  Start();
}

SilentPeer::SilentPeer(const std::string& targetHost, int targetPort, uint64_t serverBytes)
    : SilentPeer(targetHost, targetPort, serverBytes, serverBytes) {}

// deafAfter is clamped to serverBytes. Example: deafAfter 500 with serverBytes 200 becomes 200, so
// the target stops hearing clients no later than it stops being read.
SilentPeer::SilentPeer(const std::string& targetHost, int targetPort, uint64_t deafAfter, uint64_t serverBytes)
    : mode_(Mode::ForwardThenSilent),
      targetHost_(targetHost),
      targetPort_(targetPort),
      limit_(serverBytes),
      deafAfter_(std::min(deafAfter, serverBytes)) {
  in_addr address{};
  // On a bad target, Start is never called, so there is no thread and no listening socket; error_
  // says why.
  if (!LoopbackAddress(targetHost_, &address) || targetPort_ < 1 || targetPort_ > 65535) {
    error_ = "the target must be a loopback address and a port";
    return;
  }
  Start();
}

SilentPeer::~SilentPeer() {
  stop_.store(true);
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    // The eventfd write wakes poll at once instead of after its one-second timeout. Its result is
    // not needed, since stop_ is checked after every poll anyway.
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof(one));
  }
  if (thread_.joinable()) thread_.join();
  // Descriptors close only after the join, so the thread never polls a closed one.
  CloseFd(listenFd_);
  CloseFd(wakeFd_);
}

bool SilentPeer::Start() {
  // If only one of these two calls succeeds, the open descriptor stays open until the destructor
  // closes it.
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (listenFd_ < 0 || wakeFd_ < 0) {
    error_ = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  // Binding to port 0 lets the kernel choose a free port, which getsockname reads back into
  // address.
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listenFd_, 16) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error_ = std::string("listen: ") + std::strerror(errno);
    return false;
  }
  // std::thread throws when no thread can start; the error becomes error_, and port_ stays unset.
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::exception& e) {
    error_ = e.what();
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

void SilentPeer::Run() {
  std::vector<Pair> pairs;
  std::vector<pollfd> fds;
  // Index into pairs for each polled socket after the first two entries, and
  // whether it is the client side.
  std::vector<std::pair<size_t, bool>> owners;
  char buffer[16384];

  // Setting client to -1 marks the pair for removal at the end of the pass.
  auto closePair = [](Pair& pair) {
    CloseFd(pair.client);
    CloseFd(pair.server);
  };
  // Every connection stops: what is still queued for a client is delivered,
  // nothing more is read.
  auto goSilent = [this, &pairs] {
    silent_.store(true);
    deaf_.store(true);
    for (Pair& pair : pairs) {
      pair.silent = true;
      pair.toServer.clear();
    }
  };
  // The target takes nothing more from the clients.
  auto goDeaf = [this, &pairs] {
    deaf_.store(true);
    for (Pair& pair : pairs) {
      pair.deaf = true;
      pair.toServer.clear();
    }
  };

  // The poll set is rebuilt on every pass because each side is read only while the buffer going
  // the other way is empty. That holds at most one read per direction, and writes are awaited only
  // while bytes are queued.
  while (!stop_.load()) {
    fds.clear();
    owners.clear();
    fds.push_back({wakeFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    for (size_t i = 0; i < pairs.size(); ++i) {
      Pair& pair = pairs[i];
      // Pairs without a target socket are skipped, so their clients stay connected but are never
      // read. These are every pair in AcceptSilent mode and any pair accepted after going deaf.
      if (pair.client < 0 || pair.server < 0) continue;
      short clientEvents = 0;
      short serverEvents = 0;
      if (!pair.toClient.empty()) clientEvents |= POLLOUT;
      if (!pair.silent) {
        if (pair.toServer.empty() && !pair.deaf) clientEvents |= POLLIN;
        if (pair.toClient.empty()) serverEvents |= POLLIN;
        if (!pair.toServer.empty()) serverEvents |= POLLOUT;
      }
      if (clientEvents) {
        fds.push_back({pair.client, clientEvents, 0});
        owners.push_back({i, true});
      }
      if (serverEvents) {
        fds.push_back({pair.server, serverEvents, 0});
        owners.push_back({i, false});
      }
    }
    // poll returning EINTR restarts the pass; any other error ends the thread.
    if (poll(fds.data(), fds.size(), 1000) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (stop_.load()) break;

    if (fds[1].revents & POLLIN) {
      const int client = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (client >= 0) {
        const auto open = std::count_if(pairs.begin(), pairs.end(), [](const Pair& p) { return p.client >= 0; });
        if (open >= kMaxConnections) {
          close(client);
        } else {
          accepted_.fetch_add(1);
          Pair pair;
          pair.client = client;
          if (mode_ == Mode::AcceptSilent || deaf_.load()) {
            pair.silent = true;
          } else {
            sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_port = htons(static_cast<uint16_t>(targetPort_));
            LoopbackAddress(targetHost_, &target.sin_addr);
            // A blocking connect: the target is on this machine and answers
            // or refuses at once.
            pair.server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // When the target refuses, closePair also closes the client and sets it to -1, so the
            // pair is not kept, though accepted_ has already counted it.
            if (pair.server < 0 ||
                connect(pair.server, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
              closePair(pair);
            } else {
              // The socket becomes non-blocking only after connect, so the connect waits but later
              // sends and reads do not.
              fcntl(pair.server, F_SETFL, fcntl(pair.server, F_GETFL) | O_NONBLOCK);
            }
          }
          if (pair.client >= 0) pairs.push_back(std::move(pair));
          // A zero limit takes effect on the first accept. With serverBytes 0, the new pair is
          // made deaf and silent before anything is read.
          if (mode_ == Mode::ForwardThenSilent && deafAfter_ == 0) goDeaf();
          if (mode_ == Mode::ForwardThenSilent && limit_ == 0) goSilent();
        }
      }
    }

    // owners[k] describes fds[k + 2], since the wake and listen entries come first. New pairs are
    // only appended, so the indices stay valid.
    for (size_t k = 0; k < owners.size(); ++k) {
      const pollfd& entry = fds[k + 2];
      Pair& pair = pairs[owners[k].first];
      const bool isClient = owners[k].second;
      // A pair already closed in this pass through its other socket is skipped.
      if (pair.client < 0 || !entry.revents) continue;
      const int fd = isClient ? pair.client : pair.server;
      std::string& outgoing = isClient ? pair.toClient : pair.toServer;
      // Queued bytes are still sent after going silent, so what the target said reaches the
      // client.
      if ((entry.revents & POLLOUT) && !outgoing.empty()) {
        const ssize_t sent = send(fd, outgoing.data(), outgoing.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          closePair(pair);
          continue;
        }
        if (sent > 0) outgoing.erase(0, static_cast<size_t>(sent));
      }
      if (pair.silent || (isClient && pair.deaf)) continue;
      if (entry.revents & (POLLIN | POLLHUP | POLLERR)) {
        size_t room = sizeof(buffer);
        // Target reads are capped at what remains of limit_. Example: with limit_ 1000 and 990
        // counted, at most 10 bytes are read, so serverBytes_ never passes the limit.
        if (!isClient) room = static_cast<size_t>(std::min<uint64_t>(room, limit_ - serverBytes_.load()));
        const ssize_t got = recv(fd, buffer, room, MSG_DONTWAIT);
        // A zero return means that side closed. Closing both sockets passes the end on to the
        // other side.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          closePair(pair);
          continue;
        }
        if (got > 0) {
          if (isClient) {
            pair.toServer.append(buffer, static_cast<size_t>(got));
          } else {
            pair.toClient.append(buffer, static_cast<size_t>(got));
            // fetch_add returns the old value, so adding got gives the new total over all pairs.
            const uint64_t total = serverBytes_.fetch_add(static_cast<uint64_t>(got)) + static_cast<uint64_t>(got);
            // With the three-argument constructor both thresholds are equal, so one read can make
            // the peer deaf and then silent.
            if (total >= deafAfter_ && !deaf_.load()) goDeaf();
            if (total >= limit_) goSilent();
          }
        }
      }
    }
    // Closed pairs are dropped only here, after the loop that indexes them.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [](const Pair& p) { return p.client < 0; }),
                pairs.end());
  }
  for (Pair& pair : pairs) closePair(pair);
}

}  // namespace testsupport
