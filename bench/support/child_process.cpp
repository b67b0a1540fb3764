/*
 * Starts and reaps child programs with plain fork, exec and waitpid. A ChildProcess is started in
 * its constructor and ends in Stop or its destructor. Wait and running share one cached status, so
 * the child is reaped only once whichever of them sees its end first. TimeMariadbClient builds a
 * client process and times it from start to exit.
 */
#include "bench/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace kovo::bench {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const ChildOptions& options) {
  int pipeFds[2] = {-1, -1};
  // O_CLOEXEC closes both pipe ends in the child at exec; the dup2 copy on descriptor 1 does not
  // carry the flag, so it stays open.
  if (options.pipeOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  // Inherited entries whose name appears in options.environment are dropped, so the option's value
  // replaces them rather than sitting beside them.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (!options.environment.contains(name)) environment.push_back(text);
  }
  for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
  // argv and envp are built before fork, so the child only opens, dups and execs.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    const int in = ::open(options.input.c_str(), O_RDONLY);
    const int out = options.pipeOutput
                        ? pipeFds[1]
                        : ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_WRONLY);
    // Exit 126 means a redirection file could not be opened; 127, below, means exec itself failed.
    if (in < 0 || out < 0 || null < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(options.pipeOutput ? null : out, 2);
    ::execvpe(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent closes its write end, so a read on outputFd_ returns 0 once the child and its
  // copies have closed theirs.
  if (options.pipeOutput) {
    ::close(pipeFds[1]);
    outputFd_ = pipeFds[0];
  }
}

ChildProcess::~ChildProcess() {
  Stop();
  if (outputFd_ >= 0) ::close(outputFd_);
}

int ChildProcess::Wait() {
  if (!ended_) {
    // A wait interrupted by a signal is retried; the status is then kept, so later calls return
    // the same value without waiting again.
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

bool ChildProcess::running() {
  if (ended_) return false;
  // WNOHANG polls without blocking and returns 0 while the child still runs.
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

int ChildProcess::Stop(int graceMs) {
  // A child already ended returns its cached status and gets no signal.
  if (!running()) return Wait();
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  // The end is checked every 10 ms until graceMs runs out; SIGKILL follows only if it is still
  // running.
  while (running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (running()) ::kill(pid_, SIGKILL);
  return Wait();
}

double TimeMariadbClient(const MariadbTarget& database, const std::string& statement,
                         const std::string& inputFile) {
  std::vector<std::string> arguments = {"--no-defaults",
                                        "--protocol=TCP",
                                        "-h" + database.host,
                                        "-P" + database.port,
                                        "-u" + database.user,
                                        "--default-character-set=latin1",
                                        "-B"};
  // With no statement, the client reads its SQL from standard input, here inputFile.
  if (!statement.empty()) arguments.push_back("-e" + statement);
  arguments.push_back(database.database);
  ChildOptions options;
  if (!inputFile.empty()) options.input = inputFile;
  // The time includes fork, exec and the client's own start-up as well as the statement.
  const auto start = std::chrono::steady_clock::now();
  ChildProcess client("mariadb", arguments, options);
  const int status = client.Wait();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A signal gives -1 from Wait, so it throws too, as does 127 when mariadb is not on PATH.
  if (status != 0) throw std::runtime_error("the mariadb client failed: " + std::to_string(status));
  return seconds;
}

}  // namespace kovo::bench
