#pragma once
// A MariaDB server of one test's own (scripts/db with a data folder and a port of its own), for
// tests that kill it and start it again. While the object lives, KOVO_TEST_DB_PORT points at it,
// so a TestDatabase made after it lives there; the earlier value comes back at the end, and the
// server is stopped. Its port is one of the test's own (free_ports.h) unless KOVO_FAULT_DB_PORT
// names one; its data folder (`folderName` in the working folder, one per test program, as
// they may run at once) is kept for the next run.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/free_ports.h"

namespace kovo {

class DedicatedDatabase {
 public:
  explicit DedicatedDatabase(const std::string& folderName = "dedicated_db")
      : dbPort_(std::getenv("KOVO_FAULT_DB_PORT") ? std::getenv("KOVO_FAULT_DB_PORT")
                                                  : std::to_string(FreePorts(1).at(0))),
        dataFolder_((std::filesystem::current_path() / folderName).string()) {
    if (const char* previous = std::getenv("KOVO_TEST_DB_PORT")) previousPort_ = previous;
    started_ = Start();
    ::setenv("KOVO_TEST_DB_PORT", dbPort_.c_str(), 1);
  }
  ~DedicatedDatabase() {
    Script("stop");
    if (previousPort_.empty()) {
      ::unsetenv("KOVO_TEST_DB_PORT");
    } else {
      ::setenv("KOVO_TEST_DB_PORT", previousPort_.c_str(), 1);
    }
  }
  DedicatedDatabase(const DedicatedDatabase&) = delete;
  DedicatedDatabase& operator=(const DedicatedDatabase&) = delete;

  bool started() const { return started_; }
  const std::string& databasePort() const { return dbPort_; }

  // Starts the server (after a crash too); whether it answers.
  bool Start() { return Script("start"); }
  // Stops the server in order; whether it has.
  bool Stop() { return Script("stop"); }

  // kill -9 of mariadbd, as a crash: gone once this returns, its pid file removed.
  void Kill() {
    const std::string pidFile = dataFolder_ + "/mysqld.pid";
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0) << "no pid in " << pidFile;
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // Gone, or a zombie nobody reaps (a container's first process may not).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && !Dead(pid)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::filesystem::remove(pidFile);
  }

 private:
  static bool Dead(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string ignored, state;
    return !(stat >> ignored >> ignored >> state) || state == "Z";
  }

  bool Script(const std::string& command) const {
    const std::string line = "KOVO_DB_DIR='" + dataFolder_ + "' KOVO_DB_PORT=" + dbPort_ +
                             " bash '" KOVO_SOURCE_DIR "/scripts/db' " + command + " >/dev/null";
    return std::system(line.c_str()) == 0;
  }

  std::string dbPort_;
  std::string dataFolder_;
  std::string previousPort_;
  bool started_ = false;
};

}  // namespace kovo
