/*
 * Tests ServerLog and WriteLogFile, which share the daily file Log/Log<gbToday>.Txt under
 * gbExePath. ServerLog also emits its lines to the screen through linesAdded. WriteLogFile uses
 * another line format and never creates the folder. ServerLog lines that cannot be written wait in
 * LogList, capped by maxPendingLines, and go out ahead of the next line once writing works. Lines
 * from another thread are handed to the main thread, waiting at most handoverWait. ScreenLog,
 * tested last, clears itself completely once more than 1000 lines would be shown.
 */
#include "server/logging/server_log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/logging/daily_log_file.h"
#include "server/protocol/msg_kind_names.h"
#include "server/window/screen_log.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::logging {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Day 5 by default keeps most moments on 2024-03-05, matching gbToday.
QDateTime at(int hour, int minute, int second, int day = 5) {
  return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

class ServerLogTest : public ::testing::Test {
 protected:
  ServerLogTest() : clock_(at(9, 7, 3)), clockGuard_(clock_) {
    settings_.gbExePath = home_.path() + "/";
    settings_.gbToday = "20240305";
  }

  // Connects to the log's screen signal; every line shown lands in shown_.
  void watch(ServerLog& log) {
    // With no context object, the lambda runs directly in whichever thread emits.
    QObject::connect(&log, &ServerLog::linesAdded, [this](const QStringList& lines) {
      for (const QString& line : lines) shown_.push_back(text::fromQString(line));
    });
  }

  fs::path logFolder() const { return fs::path(home_.path()) / "Log"; }
  fs::path dayFile(const std::string& day = "20240305") const {
    return logFolder() / ("Log" + day + ".Txt");
  }
  // The main-window line for `text` at the clock's current time, with its line end.
  std::string fileLine(const std::string& text) const {
    // Both writers end each line with CRLF in the file.
    return MainWindowLine(text, clock_.now()) + "\r\n";
  }

  TestConfigFolder home_;
  ManualClock clock_;
  ScopedClock clockGuard_;
  SharedSettings settings_;
  std::vector<std::string> shown_;
};

TEST_F(ServerLogTest, LineFormatsOfBothWriters) {
  struct Case {
    QDateTime moment;
    std::string mainWindow;
    std::string writeLogFile;
  };
  // Both formats drop milliseconds; the second pads the time with seven spaces before the closing
  // bracket.
  const Case cases[] = {
      {at(9, 7, 3), "[ 2024:03:05 09:07:03 ][x]", "[2024-03-05 09:07:03       ] x"},
      {at(21, 0, 59), "[ 2024:03:05 21:00:59 ][x]", "[2024-03-05 21:00:59       ] x"},
      {at(0, 0, 0, 1), "[ 2024:03:01 00:00:00 ][x]", "[2024-03-01 00:00:00       ] x"},
      {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)), "[ 2025:12:31 23:59:59 ][x]",
       "[2025-12-31 23:59:59       ] x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainWindowLine("x", c.moment), c.mainWindow);
    EXPECT_EQ(WriteLogFileLine("x", c.moment), c.writeLogFile);
  }
  const std::string korean = "시작"_cp949;
  // CP949 text goes between the brackets unchanged.
  EXPECT_EQ(MainWindowLine(korean, at(9, 7, 3)), "[ 2024:03:05 09:07:03 ][" + korean + "]");
}

TEST_F(ServerLogTest, BothWritersShareTheDailyFileLineByLine) {
  ServerLog log(settings_);
  watch(log);

  // No Log folder yet: WriteLogFile does not make one.
  EXPECT_THROW(WriteLogFile("early"), std::runtime_error);
  EXPECT_FALSE(fs::exists(logFolder()));

  log.AddLog(kStartBanner);  // the first line creates folder and file
  WriteLogFile("전문 오류"_cp949);
  log.AddLog("same second");

  // Both writers append to the same file in call order, even within one second.
  EXPECT_EQ(readFile(dayFile()), fileLine(kStartBanner) + "[2024-03-05 09:07:03       ] " +
                                     "전문 오류"_cp949 + "\r\n" + fileLine("same second"));
  EXPECT_EQ(log.gbLogFileName(), dayFile().string());
  // Nothing is pending once the file is written, and only AddLog lines reach the screen, not
  // WriteLogFile's.
  EXPECT_TRUE(log.LogList().empty());
  EXPECT_EQ(shown_, (std::vector<std::string>{MainWindowLine(kStartBanner, clock_.now()),
                                              MainWindowLine("same second", clock_.now())}));

  // A daily file deleted, moved away or taken with its folder while the server runs comes back
  // with the next line: the file kept open between lines is never one the name no longer gives.
  fs::remove(dayFile());
  log.AddLog("again");
  EXPECT_EQ(readFile(dayFile()), fileLine("again"));
  fs::rename(dayFile(), logFolder() / "moved.Txt");
  log.AddLog("after the move");
  EXPECT_EQ(readFile(dayFile()), fileLine("after the move"));
  EXPECT_EQ(readFile(logFolder() / "moved.Txt"), fileLine("again"));
  fs::remove_all(logFolder());
  log.AddLog("after the folder");
  EXPECT_EQ(readFile(dayFile()), fileLine("after the folder"));
}

TEST_F(ServerLogTest, AnUnnamedCodesNoteGoesToTheDailyFile) {
  InstallMsgKindNameLogWriter();
  // With no folder, the note is dropped without an exception. With the folder present, it is
  // written in WriteLogFile's format, and MsgKindName returns empty both times.
  EXPECT_EQ(protocol::MsgKindName(1234567, "1234567"), "");  // no folder: dropped, no error
  fs::create_directories(logFolder());
  EXPECT_EQ(protocol::MsgKindName(1234567, "1234567"), "");
  // Sets the writer back to none so later MsgKindName calls write nothing.
  protocol::SetMsgKindNameLogWriter(nullptr);

  EXPECT_EQ(readFile(dayFile()), "[2024-03-05 09:07:03       ] " +
                                     "클라이언트 소켓 connect 내 전문구분코드 오류 1234567"_cp949 +
                                     "\r\n");
}

TEST_F(ServerLogTest, UnwrittenLinesWaitAndGoOutInOrderShownOnce) {
  struct Case {
    const char* name;
    bool folderBlocked;  // else the day's file is blocked
  };
  // A file at the folder's path makes FlushLogFile throw, while a folder at the file's path leaves
  // it silent; in both cases the two lines stay pending.
  for (const Case& c : {Case{"a file where the Log folder belongs", true},
                        Case{"a folder where the day's file belongs", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(logFolder());
    shown_.clear();
    const fs::path blocker = c.folderBlocked ? logFolder() : dayFile();
    if (c.folderBlocked) {
      std::ofstream(blocker).put('x');
    } else {
      fs::create_directories(blocker);
    }

    ServerLog log(settings_);
    watch(log);
    log.AddLog("one");
    log.AddLog("two");
    if (c.folderBlocked) {
      EXPECT_THROW(log.FlushLogFile(), std::runtime_error);
    } else {
      EXPECT_NO_THROW(log.FlushLogFile());
    }
    EXPECT_EQ(log.LogList(), (std::vector<std::string>{MainWindowLine("one", clock_.now()),
                                                       MainWindowLine("two", clock_.now())}));

    // Once the blocker is gone, the next AddLog first writes the two waiting lines with their own
    // 09:07:03 time, then the new one, and shows each line once.
    fs::remove_all(blocker);
    clock_.advanceSeconds(1);
    log.AddLog("three");
    EXPECT_TRUE(log.LogList().empty());
    const std::string one = MainWindowLine("one", at(9, 7, 3));
    const std::string two = MainWindowLine("two", at(9, 7, 3));
    const std::string three = MainWindowLine("three", clock_.now());
    EXPECT_EQ(readFile(dayFile()), one + "\r\n" + two + "\r\n" + three + "\r\n");
    EXPECT_EQ(shown_, (std::vector<std::string>{one, two, three}));
    // Resets the clock so the next case starts at 09:07:03 again.
    clock_.set(at(9, 7, 3));
  }
}

// With room for 3 of 5 lines, l1 and l2 are dropped. The flush first writes one note counting
// them, stamped with the flush time.
TEST_F(ServerLogTest, PendingLinesAreCappedWithOneNoteOfTheDroppedOnes) {
  ServerLog log(settings_, ServerLog::Options{.maxPendingLines = 3});
  std::ofstream(logFolder()).put('x');
  for (const char* line : {"l1", "l2", "l3", "l4", "l5"}) log.AddLog(line);
  EXPECT_EQ(log.LogList().size(), 3u);

  fs::remove(logFolder());
  log.FlushLogFile();
  EXPECT_EQ(readFile(dayFile()),
            fileLine("Log file could not be written: 2 earlier lines dropped") + fileLine("l3") +
                fileLine("l4") + fileLine("l5"));
}

// Pending lines go to the file named by gbToday at flush time, so flushing before gbToday changes
// puts "before midnight" in the 20240305 file with its own time.
TEST_F(ServerLogTest, PendingLinesGoToTheOldDaysFileWhenFlushedBeforeTheChange) {
  ServerLog log(settings_);
  std::ofstream(logFolder()).put('x');
  clock_.set(at(23, 59, 59, 5));
  log.AddLog("before midnight");
  fs::remove(logFolder());

  // The daily clock flushes, then moves the day on.
  clock_.set(at(0, 0, 0, 6));
  log.FlushLogFile();
  settings_.gbToday = "20240306";
  log.AddLog("after midnight");

  EXPECT_EQ(readFile(dayFile("20240305")),
            MainWindowLine("before midnight", at(23, 59, 59, 5)) + "\r\n");
  EXPECT_EQ(readFile(dayFile("20240306")), fileLine("after midnight"));
}

// Each worker AddLog blocks until the main loop has shown and written the line, so LogList is
// empty after every return. The 50 lines follow "main first" in order.
TEST_F(ServerLogTest, LinesFromAnotherThreadArriveInOrderWhileTheLoopRuns) {
  TestCoreApplication();
  ServerLog log(settings_);
  watch(log);
  log.AddLog("main first");

  QEventLoop loop;
  std::atomic<int> returnedBeforeWritten{0};
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) {
      log.AddLog("worker " + std::to_string(i));
      // AddLog returns once the main thread has shown and written the line.
      if (!log.LogList().empty()) ++returnedBeforeWritten;
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Ends the loop after 20 s if the worker never queues quit.
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  worker.join();

  EXPECT_EQ(returnedBeforeWritten, 0);
  std::vector<std::string> expected = {MainWindowLine("main first", clock_.now())};
  std::string expectedFile = fileLine("main first");
  for (int i = 0; i < 50; ++i) {
    expected.push_back(MainWindowLine("worker " + std::to_string(i), clock_.now()));
    expectedFile += fileLine("worker " + std::to_string(i));
  }
  EXPECT_EQ(shown_, expected);
  EXPECT_EQ(readFile(dayFile()), expectedFile);
}

TEST_F(ServerLogTest, AnotherThreadDoesNotHangWhenNoLoopRuns) {
  TestCoreApplication();
  // With no loop running, the first worker line waits 100 ms; then all three stay pending and none
  // is shown.
  ServerLog log(settings_, ServerLog::Options{.handoverWait = std::chrono::milliseconds(100)});
  watch(log);

  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    for (const char* line : {"w1", "w2", "w3"}) log.AddLog(line);
  });
  worker.join();
  // One wait runs out; the later lines do not wait again.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(log.LogList().size(), 3u);
  EXPECT_TRUE(shown_.empty());

  // The next line on the main thread takes the waiting ones along, in order.
  log.AddLog("main");
  EXPECT_EQ(readFile(dayFile()),
            fileLine("w1") + fileLine("w2") + fileLine("w3") + fileLine("main"));
  EXPECT_EQ(shown_.size(), 4u);
}

// count copies of line, "x" by default.
QStringList screenLines(int count, const QString& line = QStringLiteral("x")) {
  return QStringList(count, line);
}

TEST(ScreenLogTest, MoreThanAThousandLinesClearTheScreenCompletely) {
  struct Case {
    int shownBefore;
    QStringList added;
    bool cleared;
    int linesAfter;
  };
  // A line holding CRLF counts as two, so 998 + 2 reaches exactly 1000 and stays, while 999 + 2
  // passes it and clears. Append returns whether it cleared.
  const Case cases[] = {
      {0, screenLines(1000), false, 1000},
      {1000, screenLines(1), true, 0},  // the 1001st line goes too
      {0, screenLines(1001), true, 0},
      {998, screenLines(1, QStringLiteral("a\r\nb")), false, 1000},
      {999, screenLines(1, QStringLiteral("a\r\nb")), true, 0},
  };
  for (const Case& c : cases) {
    window::ScreenLog screen;
    screen.Append(screenLines(c.shownBefore));
    EXPECT_EQ(screen.Append(c.added), c.cleared) << c.shownBefore;
    EXPECT_EQ(screen.lineCount(), c.linesAfter) << c.shownBefore;
  }
}

}  // namespace
}  // namespace kovo::logging
