/*
 * Turns a Qt socket error into the system error number and text behind it. SystemErrorOf first
 * asks the socket's descriptor for its pending SO_ERROR, then falls back to a fixed errno chosen
 * by the Qt enum value, and uses Qt's own error string only when neither yields a number.
 * SystemErrorText writes that result in the form the log lines use.
 */
#include "platform/socket_error.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace kovo {
namespace {

// The errno that makes Qt report each error; 0 where no single one does.
int ErrnoOf(QAbstractSocket::SocketError error) {
  // A Qt error with no errno in this table, such as host not found, maps to 0, so the caller falls
  // back to Qt's text.
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
      return ECONNRESET;
    case QAbstractSocket::SocketAccessError:
      return EACCES;
    case QAbstractSocket::SocketResourceError:
      return ENOBUFS;
    case QAbstractSocket::SocketTimeoutError:
      return ETIMEDOUT;
    case QAbstractSocket::DatagramTooLargeError:
      return EMSGSIZE;
    case QAbstractSocket::NetworkError:
      return ENETUNREACH;
    case QAbstractSocket::AddressInUseError:
      return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
      return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
      return EOPNOTSUPP;
    default:
      return 0;
  }
}

}  // namespace

SystemSocketError SystemErrorOf(const QAbstractSocket& socket, QAbstractSocket::SocketError error) {
  // The socket's own pending error is the exact one, while its descriptor is still there.
  int number = 0;
  const qintptr descriptor = socket.socketDescriptor();
  // A closed socket reports descriptor -1, so only the enum mapping is left to go by.
  if (descriptor >= 0) {
    socklen_t length = sizeof number;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_ERROR, &number, &length) != 0) {
      number = 0;
    }
  }
  // No pending error, or a failed getsockopt, leaves 0 here; for example, ConnectionRefusedError
  // then gives ECONNREFUSED with strerror's text.
  if (number == 0) number = ErrnoOf(error);
  if (number != 0) return {number, std::strerror(number)};
  // With no number at all the result is 0 and Qt's text, so SystemErrorText writes "0 <Qt text>".
  return {0, socket.errorString().toStdString()};
}

std::string SystemErrorText(const QAbstractSocket& socket, QAbstractSocket::SocketError error) {
  const SystemSocketError system = SystemErrorOf(socket, error);
  return std::to_string(system.number) + " " + system.text;
}

}  // namespace kovo
