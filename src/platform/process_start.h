#pragma once
// What the program sets for its own process when it starts, before the
// toolkit starts and before any file is written.

namespace platform {

// Ignores SIGXFSZ, so that a write past the file-size limit (ulimit -f)
// fails with EFBIG, which every writer reports as its write failure,
// instead of the signal ending the program with the work unsaved.
void PrepareProcessAtStart();

}  // namespace platform
