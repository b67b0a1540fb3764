#pragma once
// Process-wide settings a long-running server needs before it opens anything.

namespace kovo::process {

// A write past a file-size limit (ulimit -f) fails with EFBIG, as on a full disk, and is handled
// where it happens, instead of SIGXFSZ ending the process.
void IgnoreFileSizeSignal();

// Raises the soft limit of open descriptors to the hard one: every connection, database
// connection and file takes one, and the soft limit (often 1024) is what a flood of
// connections would exhaust first.
void RaiseDescriptorLimit();

}  // namespace kovo::process
