/*
 * Sets the whole process to ignore SIGXFSZ through std::signal.
 */
#include "platform/process_start.h"

#include <csignal>

namespace platform {

void PrepareProcessAtStart() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
