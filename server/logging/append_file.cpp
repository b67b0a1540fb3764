/*
 * Wraps one POSIX descriptor opened for appending. Open and write retry on EINTR and report
 * failure through errno. isStill compares device and inode, so a caller can tell when the file
 * behind a name has been deleted, renamed or replaced.
 */
#include "server/logging/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kovo::logging {

AppendFile::~AppendFile() { close(); }

bool AppendFile::open(const std::string& path) {
  // Closes any earlier descriptor first, so reopening never leaks one.
  close();
  do {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0;
}

bool AppendFile::write(std::string_view bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  // write() may accept only part of the bytes; the loop advances past what was written until
  // nothing is left.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool AppendFile::isStill(const std::string& path) const {
  struct stat opened {};
  struct stat named {};
  return fd_ >= 0 && ::fstat(fd_, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool AppendFile::close() {
  // Closing an unopened file counts as success, so close() can be called freely.
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close() fails, so it is never retried.
  return ::close(fd) == 0;
}

}  // namespace kovo::logging
