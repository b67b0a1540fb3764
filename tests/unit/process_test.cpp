/*
 * Exercises ExecProgram and IsRunning from the platform process layer. The first test starts a
 * shell script that writes a report on itself and then checks several things against it: the child
 * ran in its own process group, saw no descriptor the test had left open without close-on-exec,
 * got no arguments and kept the test's working folder. It also checks that the child was reaped by
 * the time IsRunning found it ended. The second test checks that an empty, missing, non-executable
 * or directory path gives an empty handle that never counts as running.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace kovo::process {
namespace {

namespace fs = std::filesystem;

// Puts a sh shebang before the body and gives the owner read, write and execute, so ExecProgram
// can run the file directly; returns the path so the call can feed a variable.
std::string writeScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST(ProcessTest, StartsDetachedInItsOwnGroupWithoutOurDescriptors) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  // The script writes to report.tmp and renames it, so the report is either absent or a whole
  // line, never half written.
  const std::string report = folder + "/report";
  // Reports: is descriptor 200 open, its process group, its id, its argument count, its folder.
  const std::string script =
      writeScript(folder + "/report.sh",
                  "[ -e /proc/$$/fd/200 ] && fd=leaked || fd=clean\n"
                  "echo \"$fd $(cut -d' ' -f5 /proc/$$/stat) $$ $# $(pwd)\" > \"" +
                      report +
                      ".tmp\"\n"
                      "mv \"" +
                      report + ".tmp\" \"" + report + "\"\n");

  // A descriptor without close-on-exec, as a library might leave one.
  const int leak = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leak, 0);
  // Duplicated onto 200 because that is the number the script probes; open() without O_CLOEXEC
  // means an exec keeps it unless ExecProgram closes it.
  ASSERT_EQ(::dup2(leak, 200), 200);
  ProcessHandle handle = ExecProgram(script);
  ::close(200);
  ::close(leak);
  ASSERT_FALSE(handle.empty());
  const pid_t pid = handle.pid();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls for up to ten seconds; the asserts below expect IsRunning, once it sees the end, to have
  // emptied the handle and reaped the child.
  while (IsRunning(handle) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(handle.empty()) << "still running";
  EXPECT_FALSE(IsRunning(handle));
  // waitpid returning -1 means no child with that id is left to collect.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);  // already reaped: no zombie

  std::ifstream in(report);
  std::string fd, group, id, arguments, cwd;
  in >> fd >> group >> id >> arguments >> cwd;
  EXPECT_EQ(fd, "clean");
  // The fifth field of /proc/<pid>/stat is the process group; equal to the pid, the script leads a
  // group of its own.
  EXPECT_EQ(group, std::to_string(pid));
  EXPECT_EQ(id, std::to_string(pid));
  EXPECT_EQ(arguments, "0");
  EXPECT_EQ(cwd, fs::current_path().string());
}

TEST(ProcessTest, NothingStartsFromAnEmptyOrWrongPath) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string notExecutable = folder + "/plain";
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);

  // Four failing paths: empty, nonexistent, a file without execute bits, and a directory.
  for (const std::string& path : {std::string(), folder + "/missing", notExecutable, folder}) {
    ProcessHandle handle = ExecProgram(path);
    EXPECT_TRUE(handle.empty()) << path;
    EXPECT_FALSE(IsRunning(handle)) << path;
  }
}

}  // namespace
}  // namespace kovo::process
