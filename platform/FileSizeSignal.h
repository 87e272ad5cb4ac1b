#pragma once

namespace platform {

// From now on a write past the process's file-size limit (ulimit -f) fails with EFBIG, as a
// write to a full disk does, and takes the write's own failure path; by default SIGXFSZ would
// end the program and lose what it holds. Called first by every program that writes files.
void ignoreFileSizeSignal();

} // namespace platform
