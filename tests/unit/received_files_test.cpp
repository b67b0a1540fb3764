/*
 * Tests how ReceivedFiles saves a received message as a CRLF-ended line in a dated file under the
 * Recv folder of gbExePath. A ManualClock fixed at 2024-03-05 09:07:03 makes the file names
 * predictable. Each test calls SaveFile and then checks four things: the folder, the current file
 * kept per message code, the lines in the RecordingLog and, with gbEXT_MODE set, whether the
 * outside program started. The constructor body sets gbExePath only after files_ is built, so the
 * expected paths hold only because SaveFile reads the settings when it runs.
 */
#include "server/logging/received_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/text.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_database.h"

namespace kovo::logging {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Counts '\n' bytes, so a missing file counts as 0; the outside-program tests count the script's
// starts this way.
int lineCount(const fs::path& path) {
  const std::string content = readFile(path);
  return static_cast<int>(std::count(content.begin(), content.end(), '\n'));
}

// Waits (bounded) until `done` holds; false when it never did.
template <typename Condition>
bool eventually(Condition done) {
  // Polls every 10 ms for at most 10 s, so a process that never gets there fails the test instead
  // of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A 300-byte received message whose text tells it apart.
std::string message(const std::string& mark) {
  std::string bytes = mark;
  // Pads with spaces to exactly 300 bytes; a longer mark would be cut to 300.
  bytes.resize(300, ' ');
  return bytes;
}

// Fixture: a temporary home folder, a fixed clock installed for the test's lifetime, a recording
// log and the settings ReceivedFiles reads.
class ReceivedFilesTest : public ::testing::Test {
 protected:
  ReceivedFilesTest()
      : clock_(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))),
        clockGuard_(clock_),
        files_(log_, settings_) {
    // The trailing slash matters: expected names are built as gbExePath + "Recv/..." with no
    // separator added.
    settings_.gbExePath = home_.path() + "/";
    settings_.gbSR_MODE = 1;
  }

  fs::path recvFolder() const { return fs::path(home_.path()) / "Recv"; }

  std::vector<std::string> recvFiles() const {
    std::vector<std::string> names;
    // Throws if Recv does not exist; it is only called after a SaveFile has created it.
    for (const auto& entry : fs::directory_iterator(recvFolder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // A script that counts its starts in `starts` and runs until the file `stop` exists.
  std::string writeExtProgram() {
    const std::string path = home_.path() + "/ext.sh";
    // The script writes starts and waits for stop under $KOVOSERVER_HOME, so the test passes only
    // if the program is started with that variable pointing at home_.
    std::ofstream(path) << "#!/bin/sh\n"
                           "echo started >> \"$KOVOSERVER_HOME/starts\"\n"
                           "while [ ! -e \"$KOVOSERVER_HOME/stop\" ]; do sleep 0.02; done\n";
    // owner_all includes the execute bit; the no-program test uses a file without it.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  TestConfigFolder home_;
  ManualClock clock_;
  ScopedClock clockGuard_;
  RecordingLog log_;
  SharedSettings settings_;
  ReceivedFiles files_;
};

// A code with no file kind gets two log lines, the call and the refusal, yet Recv is still
// created, no file is written and GetRecvFileName gives an empty name.
TEST_F(ReceivedFilesTest, UnsupportedCodeIsOnlyLogged) {
  const std::string msg = message("0800800");
  files_.SaveFile(800800, msg);

  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{"SaveFile -> Kind : 800800 Data : " + msg,
                                      "파일 저장을 지원하지 않는 전문[800800] 입니다."_cp949}));
  EXPECT_TRUE(fs::is_directory(recvFolder()));
  EXPECT_TRUE(recvFiles().empty());
  EXPECT_EQ(GetRecvFileName(800800, "/x/"), "");
}

TEST_F(ReceivedFilesTest, OneFileAKindUntilItIsTakenAway) {
  files_.SaveFile(200300, message("first"));
  const std::string first = files_.CurrentRecvFile(200300);
  // The kind prefix Ye_ plus the clock at the first save: 2024-03-05 09:07:03 gives
  // 20240305090703.
  EXPECT_EQ(first, settings_.gbExePath + "Recv/Ye_20240305090703.dat");
  EXPECT_EQ(log_.lines().at(1), "FileName : " + first);

  clock_.advanceSeconds(5);  // a later message of any time joins the same file
  files_.SaveFile(200300, message("second"));
  EXPECT_EQ(files_.CurrentRecvFile(200300), first);
  // Each message is followed by CRLF, and the saves append in call order.
  EXPECT_EQ(readFile(first), message("first") + "\r\n" + message("second") + "\r\n");

  fs::remove(first);  // the outside program took it
  files_.SaveFile(200300, message("third"));
  const std::string next = files_.CurrentRecvFile(200300);
  // Only the pattern is checked for the new name, which carries a timestamp after the 5-second
  // advance; EXPECT_NE proves it is not the removed file.
  EXPECT_TRUE(
      std::regex_match(fs::path(next).filename().string(), std::regex(R"(Ye_\d{14}\.dat)")));
  EXPECT_NE(next, first);
  EXPECT_EQ(readFile(next), message("third") + "\r\n");
}

// 110100 and 111100 share one IR file named at the first save (…0703). 112100, saved two seconds
// later, gets its own file (…0705).
TEST_F(ReceivedFilesTest, TransferAnswersShareAFileButNotWithTheirThirdKind) {
  files_.SaveFile(110100, message("a"));
  clock_.advanceSeconds(1);
  files_.SaveFile(111100, message("b"));
  clock_.advanceSeconds(1);
  files_.SaveFile(112100, message("c"));

  EXPECT_EQ(recvFiles(),
            (std::vector<std::string>{"IR20240305090703.dat", "IR20240305090705.dat"}));
  EXPECT_EQ(files_.CurrentRecvFile(110100), files_.CurrentRecvFile(111100));
  EXPECT_EQ(readFile(files_.CurrentRecvFile(110100)),
            message("a") + "\r\n" + message("b") + "\r\n");
  EXPECT_EQ(readFile(files_.CurrentRecvFile(112100)), message("c") + "\r\n");

  // After clearing, a code has no current file and CurrentRecvFile returns an empty string.
  files_.ClearCurrentRecvFiles();
  EXPECT_EQ(files_.CurrentRecvFile(110100), "");
}

TEST_F(ReceivedFilesTest, AFileHeldByAnotherProcessIsInUseAndANewOneBegins) {
  files_.SaveFile(400100, message("held"));
  const std::string held = files_.CurrentRecvFile(400100);
  // The lease and the walk through /proc give the same answers.
  const auto inUse = [](const std::string& file) {
    const bool byLease = IsFileInUse(file);
    EXPECT_EQ(byLease, IsFileOpenElsewhere(file)) << file;
    return byLease;
  };
  EXPECT_FALSE(inUse(held));
  // A path that does not exist counts as in use for both checks.
  EXPECT_TRUE(inUse(held + ".missing"));

  // The pipe makes the parent wait until the child has opened the file, so the in-use check cannot
  // run before the open.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {  // holds the file open until killed
    const int fd = ::open(held.c_str(), O_RDONLY);
    // '0' reports a failed open, which makes the parent's ASSERT fail instead of testing a file
    // nobody holds.
    const char signal = fd >= 0 ? '1' : '0';
    [[maybe_unused]] const ssize_t written = ::write(ready[1], &signal, 1);
    ::pause();
    ::_exit(0);
  }
  char signal = '0';
  ASSERT_EQ(::read(ready[0], &signal, 1), 1);
  ASSERT_EQ(signal, '1');

  EXPECT_TRUE(inUse(held));
  clock_.advanceSeconds(1);
  // With the file held, the next save of the same code starts a new file rather than appending, so
  // the held file keeps only its first line.
  files_.SaveFile(400100, message("next"));
  EXPECT_NE(files_.CurrentRecvFile(400100), held);
  EXPECT_EQ(readFile(held), message("held") + "\r\n");

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // Once the holder is killed and reaped, both checks see the file as free again.
  EXPECT_FALSE(inUse(held));
}

TEST_F(ReceivedFilesTest, AWriteThatKeepsFailingIsLoggedAndGivenUp) {
  // A folder under the name the file would get.
  const std::string name = GetRecvFileName(610300, settings_.gbExePath);
  fs::create_directories(name);
  const std::string msg = message("lost");
  files_.SaveFile(610300, msg);

  std::vector<std::string> expected = {"SaveFile -> Kind : 610300 Data : " + msg,
                                       "FileName : " + name};
  // Each of the kWriteAttempts tries logs an error line and the lost message, so the log holds 2 +
  // 2 × kWriteAttempts lines and nothing after giving up.
  for (int attempt = 0; attempt < ReceivedFiles::kWriteAttempts; ++attempt) {
    expected.push_back("자료 생성 오류 : 610300   파일명 : "_cp949 + name);
    expected.push_back("생성 실패 자료 : "_cp949 + msg);
  }
  EXPECT_EQ(log_.lines(), expected);
}

TEST_F(ReceivedFilesTest, OutsideProgramStartsOnceWhileItRunsAndAgainAfterItEnded) {
  settings_.gbEXT_MODE = 1;
  settings_.gbExtPath = writeExtProgram();
  const fs::path starts = fs::path(home_.path()) / "starts";
  const fs::path stop = fs::path(home_.path()) / "stop";

  files_.SaveFile(200300, message("1"));
  // The start shows up only through the script's own append to starts, which happens
  // asynchronously.
  ASSERT_TRUE(eventually([&] { return lineCount(starts) == 1; }));
  files_.SaveFile(800800, message("2"));  // also for a code that is not saved
  // The second save comes while the script still loops and must not start another copy.
  EXPECT_TRUE(files_.ExtProgramRunning());

  // Creating stop ends the script's loop; the running flag must then drop without any further
  // start.
  std::ofstream(stop).put('x');
  ASSERT_TRUE(eventually([&] { return !files_.ExtProgramRunning(); }));
  EXPECT_EQ(lineCount(starts), 1);
  // stop is removed before the next save; otherwise the second run would exit at once.
  fs::remove(stop);

  files_.SaveFile(200300, message("3"));
  EXPECT_TRUE(eventually([&] { return lineCount(starts) == 2; }));

  std::ofstream(stop).put('x');
  EXPECT_TRUE(eventually([&] { return !files_.ExtProgramRunning(); }));
}

TEST_F(ReceivedFilesTest, NoOutsideProgramFromAnEmptyOrWrongPathAndNothingLogged) {
  settings_.gbEXT_MODE = 1;
  const std::string notExecutable = home_.path() + "/plain.txt";
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);

  // An empty path, a missing file, a non-executable file and a directory must each start nothing
  // and add no log line beyond the two of a normal save.
  for (const std::string& path :
       {std::string(), home_.path() + "/missing", notExecutable, home_.path()}) {
    SCOPED_TRACE(path);
    log_.clear();
    settings_.gbExtPath = path;
    files_.SaveFile(200300, message("x"));
    EXPECT_EQ(log_.lines().size(), 2u);  // the kind and the file name only
    EXPECT_FALSE(files_.ExtProgramRunning());
  }
}

}  // namespace
}  // namespace kovo::logging
