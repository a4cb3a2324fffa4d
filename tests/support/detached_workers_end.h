#pragma once
// Cancels and kills run on detached threads that may still be talking to a
// server when the last test ends. A binary that includes this waits for them
// before it exits, so their client libraries' thread-local state is released
// before the leak check at exit looks for it.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "db/detached_worker.h"

namespace testsupport {

class DetachedWorkersEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    using namespace std::chrono_literals;
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (RunningDetachedWorkers() > 0 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(10ms);
    EXPECT_EQ(RunningDetachedWorkers(), 0) << "a cancel or kill never ended";
  }
};

inline ::testing::Environment* const kDetachedWorkersEnd =
    ::testing::AddGlobalTestEnvironment(new DetachedWorkersEnd);

}  // namespace testsupport
