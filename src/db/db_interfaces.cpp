/*
 * Reads the caller's cancel flag; missing options or flag count as not cancelled.
 */
#include "db/db_interfaces.h"

bool IsCancelRequested(const StreamingOptions* options) {
  return options && options->cancelFlag && options->cancelFlag->load(std::memory_order_acquire) != 0;
}

bool IsCancelRequested(const StreamingOptions& options) { return IsCancelRequested(&options); }
