// One copy per session: the lock, the raise request, and the lock's end with its holder.

#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>
#include <memory>

#include "tests/support/test_application.h"

namespace kovo {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestCoreApplication();
    ASSERT_TRUE(folder_.isValid());
    lockPath_ = folder_.filePath("KovoServer.lock").toStdString();
  }

  QTemporaryDir folder_;
  std::string lockPath_;
};

TEST_F(SingleInstanceTest, SecondHolderIsRefusedAndRaisesTheFirst) {
  SingleInstance first(lockPath_);
  ASSERT_FALSE(first.AlreadyRunning());
  EXPECT_TRUE(first.holdsLock());
  // The spy is attached before the second copy is built, so a raise request sent while that copy
  // starts up is still counted.
  QSignalSpy raised(&first, &SingleInstance::raiseRequested);

  SingleInstance second(lockPath_);
  EXPECT_TRUE(second.AlreadyRunning());
  EXPECT_FALSE(second.holdsLock());
  // QSignalSpy::wait runs the event loop for up to 2000 ms, and the first copy sees the request
  // only while that loop runs.
  EXPECT_TRUE(raised.wait(2000));
  EXPECT_EQ(raised.count(), 1);
}

TEST_F(SingleInstanceTest, TheLockEndsWithItsHolderAndAStaleSocketIsNoObstacle) {
  auto first = std::make_unique<SingleInstance>(lockPath_);
  ASSERT_FALSE(first->AlreadyRunning());
  // Destroying the holder has to release the lock, because the next copy below is expected to take
  // it.
  first.reset();
  // What a killed holder leaves behind.
  std::ofstream(lockPath_ + ".sock") << "stale";

  SingleInstance next(lockPath_);
  EXPECT_FALSE(next.AlreadyRunning());
  QSignalSpy raised(&next, &SingleInstance::raiseRequested);
  // This temporary copy is built and destroyed within one expression, and its refusal plus the
  // raise on next shows that next listens despite the stale socket file.
  EXPECT_TRUE(SingleInstance(lockPath_).AlreadyRunning());
  EXPECT_TRUE(raised.wait(2000));
}

TEST_F(SingleInstanceTest, AnUnusableLockFileLetsTheCopyRun) {
  // The parent folders do not exist, so the lock file cannot be created, and the copy runs
  // unlocked instead of being refused.
  SingleInstance instance(folder_.filePath("missing/folder/lock").toStdString());
  EXPECT_FALSE(instance.AlreadyRunning());
  EXPECT_FALSE(instance.holdsLock());
}

TEST_F(SingleInstanceTest, LockPathIsOneForTheMachineUnlessGiven) {
  // Saved so that the runtime folder can be put back at the end of the test.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("KOVO_INSTANCE_LOCK", "/somewhere/own.lock");
  EXPECT_EQ(SingleInstance::defaultLockPath(), "/somewhere/own.lock");
  qunsetenv("KOVO_INSTANCE_LOCK");
  // A user's own runtime folder does not move the lock: every session shares it.
  qputenv("XDG_RUNTIME_DIR", "/run/user/77");
  const std::string shared = SingleInstance::defaultLockPath();
  EXPECT_TRUE(shared == "/run/lock/KovoServer.lock" || shared == "/tmp/KovoServer.lock") << shared;
  qputenv("XDG_RUNTIME_DIR", "/run/user/78");
  EXPECT_EQ(SingleInstance::defaultLockPath(), shared);
  qputenv("XDG_RUNTIME_DIR", runtime);
}

// Copies run by other users open the same file read-only to lock it.
TEST_F(SingleInstanceTest, LockFileIsReadableByEveryone) {
  const QString path = folder_.filePath("shared.lock");
  // Under umask 077 a plain 0666 create would give 0600, so the 0644 expected below must come from
  // the code setting the mode itself.
  const mode_t previous = ::umask(077);
  SingleInstance instance(path.toStdString());
  EXPECT_FALSE(instance.AlreadyRunning());
  ::umask(previous);
  struct stat status {};
  ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &status), 0);
  // Masking with 0777 keeps only the permission bits.
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace kovo
