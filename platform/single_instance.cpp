#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstdlib>

namespace kovo {
namespace {

constexpr char kRaiseRequest[] = "RAISE\n";
constexpr int kRaiseTimeoutMs = 1000;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

std::string SingleInstance::defaultLockPath() {
  if (std::string path = environment("KOVO_INSTANCE_LOCK"); !path.empty()) return path;
  // One place for the whole machine, whoever runs the server and from wherever.
  if (::access("/run/lock", W_OK | X_OK) == 0) return "/run/lock/KovoServer.lock";
  return "/tmp/KovoServer.lock";
}

SingleInstance::SingleInstance(std::string lockPath, QObject* parent)
    : QObject(parent), lockPath_(std::move(lockPath)) {}

SingleInstance::~SingleInstance() {
  if (server_ != nullptr) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool SingleInstance::AlreadyRunning() {
  if (holdsLock()) return false;
  // Close-on-exec: a program the server starts must not keep the lock after the server ends.
  // Read-only is enough for flock, so copies of other users can take the same file; its
  // creator makes it readable to them whatever its umask says.
  const int fd = ::open(lockPath_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  ::fchmod(fd, 0644);
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const bool heldElsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    if (!heldElsewhere) return false;
    askRunningCopyToRaise();
    return true;
  }
  lockFd_ = fd;
  listenForRaiseRequests();
  return false;
}

void SingleInstance::listenForRaiseRequests() {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = QString::fromStdString(socketPath());
  // We hold the lock, so a socket file left there belongs to a copy that has died.
  QLocalServer::removeServer(name);
  if (!server_->listen(name)) return;  // no raising, the copy still runs
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        if (!client->canReadLine()) {
          if (client->bytesAvailable() > 64) client->abort();
          return;
        }
        const bool raise = client->readLine(64) == kRaiseRequest;
        client->disconnectFromServer();
        if (raise) emit raiseRequested();
      });
    }
  });
}

void SingleInstance::askRunningCopyToRaise() const {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath()));
  if (!socket.waitForConnected(kRaiseTimeoutMs)) return;
  socket.write(kRaiseRequest);
  socket.waitForBytesWritten(kRaiseTimeoutMs);
  socket.disconnectFromServer();
}

}  // namespace kovo
