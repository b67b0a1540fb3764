#pragma once
// One copy of the server per machine. The first copy takes an advisory lock (flock) on a
// lock file and keeps it for the life of its process; the system drops the lock when the
// process ends, also when it is killed, so a new start after a crash runs normally. Only the
// lock counts, never the file's content or existence.
//
// The first copy also listens on a local socket beside the lock file ("<lock file>.sock"),
// through which a later copy asks it to bring its main window to the front.
//
// Lock file: $KOVO_INSTANCE_LOCK, else /run/lock/KovoServer.lock, else /tmp/KovoServer.lock. Needs
// a QCoreApplication; main thread only.

#include <QObject>
#include <string>

class QLocalServer;

namespace kovo {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(std::string lockPath = defaultLockPath(), QObject* parent = nullptr);
  ~SingleInstance() override;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  static std::string defaultLockPath();
  const std::string& lockPath() const { return lockPath_; }
  std::string socketPath() const { return lockPath_ + ".sock"; }

  // True when another process holds the lock: that copy has then been asked to raise its
  // window (best effort; the answer does not depend on it). False when this object now holds
  // the lock and serves raise requests, and also when the lock file cannot be opened at all:
  // a broken lock never keeps the server from starting.
  bool AlreadyRunning();

  bool holdsLock() const { return lockFd_ >= 0; }

 signals:
  // A later copy asked for the main window.
  void raiseRequested();

 private:
  void listenForRaiseRequests();
  void askRunningCopyToRaise() const;

  std::string lockPath_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
};

}  // namespace kovo
