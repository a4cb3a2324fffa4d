#pragma once

#include <functional>

// A short job that must not hold up its caller (a server-side cancel or kill
// sent over a second connection) runs on a detached thread. The job owns all
// it touches (shared state), so it may outlive the connection that started it.
// At most kMaxDetachedWorkers jobs run at once in the process.
inline constexpr int kMaxDetachedWorkers = 8;

// False, and the job not run, when the limit is reached or no thread starts.
bool StartDetachedWorker(std::function<void()> job);

// Jobs running now.
int RunningDetachedWorkers();
