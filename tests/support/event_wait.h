#pragma once
// Runs the toolkit's event loop until a condition holds, for tests that wait
// on deferred calls, idle handlers or worker threads; false after a generous
// bound, so a loaded machine only makes the wait longer.

#include <chrono>
#include <functional>
#include <thread>

#include <wx/app.h>

namespace testsupport {

inline bool WaitForEvents(const std::function<bool()>& condition,
                          std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testsupport
