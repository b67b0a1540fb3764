#pragma once
// The system's error number and text behind a socket error that Qt reports as its own enum
// value, for log lines an operator reads ("111 Connection refused", not Qt's 0).

#include <QAbstractSocket>
#include <string>

namespace kovo {

struct SystemSocketError {
  int number;        // errno, or 0 when no system error stands behind it (host not found)
  std::string text;  // the system's text, or Qt's
};

SystemSocketError SystemErrorOf(const QAbstractSocket& socket, QAbstractSocket::SocketError error);

// "<number> <text>", the form the log lines use.
std::string SystemErrorText(const QAbstractSocket& socket, QAbstractSocket::SocketError error);

}  // namespace kovo
