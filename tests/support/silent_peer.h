#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace testsupport {

// A network peer on 127.0.0.1 (random port) that stops answering, for the
// drivers' time-out and cancel tests. One thread serves every connection; it
// stops, and every socket is closed, in the destructor.
//
// AcceptSilent: accepts connections and never sends or reads a byte, keeping
// them open.
// ForwardThenSilent: relays each connection to a loopback target until
// `serverBytes` bytes have come from the target over all connections (those
// are passed on, nothing after them); then it stops relaying both ways, keeps
// the sockets open, and later connections are accepted and left silent, as
// if the whole server had stopped answering. With `deafAfter` below
// serverBytes it stops listening earlier: once that many bytes have come
// from the target, nothing from any client reaches it and later connections
// are left silent, while the target's bytes still pass up to serverBytes (a
// server that goes on sending and takes no request, no cancel, any more).
class SilentPeer {
 public:
  enum class Mode { AcceptSilent, ForwardThenSilent };

  // AcceptSilent.
  SilentPeer();
  // ForwardThenSilent to targetHost ("127.0.0.1" or "localhost" only) and
  // targetPort. serverBytes 0 relays nothing.
  SilentPeer(const std::string& targetHost, int targetPort, uint64_t serverBytes);
  SilentPeer(const std::string& targetHost, int targetPort, uint64_t deafAfter, uint64_t serverBytes);
  ~SilentPeer();
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;

  // False when the peer could not start; Error() tells why.
  bool Ok() const { return port_ > 0; }
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }
  Mode GetMode() const { return mode_; }

  // Connections accepted so far.
  int Accepted() const { return accepted_.load(); }
  // Bytes relayed from the target to clients so far, over all connections.
  uint64_t ServerBytes() const { return serverBytes_.load(); }
  // True once the server bytes have all come (always for AcceptSilent).
  bool Silent() const { return silent_.load(); }
  // True once nothing from the clients reaches the target (when silent too).
  bool Deaf() const { return deaf_.load(); }

  // At most this many connections are served at once; more are refused.
  static constexpr int kMaxConnections = 64;

 private:
  bool Start();
  void Run();

  Mode mode_;
  std::string targetHost_;
  int targetPort_ = 0;
  uint64_t limit_ = 0;
  uint64_t deafAfter_ = 0;
  int port_ = 0;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::string error_;
  std::atomic<int> accepted_{0};
  std::atomic<uint64_t> serverBytes_{0};
  std::atomic<bool> silent_{false};
  std::atomic<bool> deaf_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testsupport
