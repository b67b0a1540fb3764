#pragma once
// Starting an outside program detached, and telling whether it still runs.

#include <sys/types.h>

#include <string>

namespace kovo::process {

// A program started by ExecProgram; empty when nothing was started or it has ended.
class ProcessHandle {
 public:
  ProcessHandle() = default;
  explicit ProcessHandle(pid_t pid) : pid_(pid) {}

  pid_t pid() const { return pid_; }
  bool empty() const { return pid_ <= 0; }
  explicit operator bool() const { return !empty(); }

 private:
  friend bool IsRunning(ProcessHandle& handle);
  pid_t pid_ = 0;
};

// Starts the program file `path` without a shell and without arguments, in a process group of
// its own, with the server's environment and current folder, default signal handling and no
// descriptors but 0 to 2. Does not wait. An empty handle when it cannot be started (empty
// path, no such file, not executable).
ProcessHandle ExecProgram(const std::string& path);

// True while the program runs. Once it has ended it is reaped (no zombie stays) and the handle
// becomes empty, so a later process that reuses the id is never taken for it.
bool IsRunning(ProcessHandle& handle);

// Reaps the program once it has ended, for a caller that does not wait for it: the event loop
// asks every 200 ms. The watch belongs to the application object, so it outlives whoever started
// the program. No copy of the handle may be asked afterwards (its id may be another process's by
// then). Main thread, with a QCoreApplication; an empty handle is left alone.
void ReapWhenEnded(ProcessHandle handle);

}  // namespace kovo::process
