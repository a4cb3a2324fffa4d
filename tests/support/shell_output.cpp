/*
 * Runs a command through the shell with its error output dropped, and returns all of its standard
 * output; the result is empty when no pipe opens.
 */
#include "support/shell_output.h"

#include <cstdio>

std::string ShellOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}
