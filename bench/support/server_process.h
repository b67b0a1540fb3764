#pragma once
// The server program as a process for benchmarks, measured from outside as an installation
// runs it: headless, in a program folder of its own whose config.ini reaches a benchmark's
// database, with the object service on a port of the benchmark's choosing.

#include <sys/types.h>

#include <memory>
#include <string>

#include "bench/support/child_process.h"
#include "platform/db.h"

namespace kovo::bench {

class ServerProcess {
 public:
  // `extraConfig` is appended to config.ini as it stands (sections such as [OPTION]).
  ServerProcess(const db::Settings& database, unsigned short objectPort,
                const std::string& extraConfig = "");
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the program and waits until `port` accepts connections; throws std::runtime_error
  // when it does not within `timeoutMs`.
  void Start(unsigned short port, int timeoutMs = 30000);
  // SIGTERM: the server closes in order.
  void Stop();
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  const std::string& folder() const { return folder_; }
  // The registration file the program writes: where clients find its address and token.
  std::string RegistryFile() const { return folder_ + "/registry.ini"; }
  // Every daily log file's text.
  std::string LogText() const;

 private:
  std::string folder_;
  std::unique_ptr<ChildProcess> process_;
};

// Bytes of the process's memory: VmRSS (resident now) or VmHWM (the most resident since the last
// ResetPeak) of /proc/<pid>/status; -1 when it cannot be read.
long long ResidentBytes(pid_t pid);
long long PeakResidentBytes(pid_t pid);
// Resets the peak to what is resident now (writes 5 to /proc/<pid>/clear_refs).
void ResetPeak(pid_t pid);

// True once something accepts a TCP connection on 127.0.0.1:`port`, polled until `timeoutMs`.
bool WaitForPort(unsigned short port, int timeoutMs);
// Free TCP ports, distinct from each other.
std::vector<unsigned short> FreePorts(int count);

}  // namespace kovo::bench
