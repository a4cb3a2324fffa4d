#pragma once
// How long a thread has been ready to run but waiting for a processor. A busy
// machine adds that wait to every span a thread measures on the wall clock; a
// bound meant for the thread's work rather than for the machine's load leaves
// it out.

#include <chrono>

namespace platform {

// The calling thread, to ask about it from another thread.
int CurrentThreadId();

// The thread's wait for a processor since it started; zero when the system
// keeps no such figure or the thread has ended.
std::chrono::nanoseconds ProcessorWait(int threadId);

}  // namespace platform
