#pragma once
// Process-wide settings a long-running server needs before it opens anything.

namespace kovo::process {

// A write past a file-size limit (ulimit -f) fails with EFBIG, as on a full disk, and is handled
// where it happens, instead of SIGXFSZ ending the process.
void IgnoreFileSizeSignal();

}  // namespace kovo::process
