#pragma once
// What the benchmarks that draw share: one toolkit start and the clocks they
// read.

#include <functional>

// Starts the toolkit (a display is needed: run under Xvfb) with log messages
// on stderr and the scroll bars kept shown, as the program starts it; says
// why and returns false when it cannot.
bool StartBenchToolkit(int argc, char** argv);

// Runs body from inside the toolkit's main loop, as the program runs its
// commands, and returns its result. A modal dialog's loop is then nested as
// in the program: GTK saves its session state (clipboards, the recent-files
// list) when the outermost loop ends, which an unnested dialog would pay.
int RunInBenchMainLoop(const std::function<int()>& body);

// Processor time of the calling thread, so that other work on a busy machine
// does not count.
double ThreadCpuMs();
