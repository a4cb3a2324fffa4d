#pragma once
// What the benchmarks that draw share: one toolkit start and the clocks they
// read.

// Starts the toolkit (a display is needed: run under Xvfb) with log messages
// on stderr; says why and returns false when it cannot.
bool StartBenchToolkit(int argc, char** argv);

// Processor time of the calling thread, so that other work on a busy machine
// does not count.
double ThreadCpuMs();
