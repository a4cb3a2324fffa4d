#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace testsupport {

// Runs a call on its own thread so that a call that hangs fails the test
// instead of hanging it. The call must own what it uses (shared pointers,
// copies): when it does not end in time its thread is left running detached.
// A call that ended is joined on destruction, so its thread's exit handlers
// (libraries' thread-local state) have run before the test goes on.
template <typename Result>
class BoundedCall {
 public:
  template <typename Fn>
  explicit BoundedCall(Fn fn) : state_(std::make_shared<State>()) {
    state_->start = std::chrono::steady_clock::now();
    thread_ = std::thread([state = state_, fn = std::move(fn)]() mutable {
      Result result = fn();
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->result = std::move(result);
        state->seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - state->start).count();
        state->done = true;
      }
      state->changed.notify_all();
    });
  }

  ~BoundedCall() {
    if (!thread_.joinable()) return;
    if (WaitFor(std::chrono::milliseconds(0)))
      thread_.join();
    else
      thread_.detach();
  }

  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;
  BoundedCall(BoundedCall&&) = default;

  // True when the call ended within the limit.
  bool WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [this] { return state_->done; });
  }

  // Valid after WaitFor returned true.
  const Result& Value() const { return state_->result; }
  // Seconds from the start to the end of the call.
  double Seconds() const { return state_->seconds; }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    Result result{};
    double seconds = 0;
    std::chrono::steady_clock::time_point start;
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace testsupport
