#pragma once
// Programs a benchmark starts: the server, the upstream peer, the mariadb client. Plain
// fork/exec, so a benchmark needs no event loop to start or wait for them.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace kovo::bench {

struct ChildOptions {
  std::map<std::string, std::string> environment;  // added to the benchmark's own
  std::string input = "/dev/null";                 // file read as standard input
  std::string output = "/dev/null";                // file standard output is written to
  bool pipeOutput = false;                         // standard output to a pipe (outputFd)
};

class ChildProcess {
 public:
  // Starts `program` with `arguments`; throws std::runtime_error when it cannot.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const ChildOptions& options = {});
  // Ends a child still running (SIGTERM, then SIGKILL after 10 s).
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The read end of the output pipe (pipeOutput), -1 otherwise.
  int outputFd() const { return outputFd_; }
  // Waits for the end; the exit status, or -1 when a signal ended it.
  int Wait();
  // SIGTERM, and SIGKILL when it has not ended within `graceMs`; the exit status as Wait.
  int Stop(int graceMs = 10000);
  bool running();

 private:
  pid_t pid_ = -1;
  int outputFd_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// Seconds the mariadb client takes to run against `database` in batch mode (-B), output to
// /dev/null: with `statement` as -e, or reading `inputFile` when statement is empty. Throws
// std::runtime_error when the client fails.
struct MariadbTarget {
  std::string host, port, user, database;
};
double TimeMariadbClient(const MariadbTarget& database, const std::string& statement,
                         const std::string& inputFile = "");

}  // namespace kovo::bench
