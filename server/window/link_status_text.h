#pragma once
// How the main window words what the upstream links report: the send and receive status labels
// and the socket log. Texts are cp949.

#include <QDateTime>
#include <string>

#include "server/links/socket_event.h"

namespace kovo::window {

// lbSndDetail and lbRcvDetail: "yyyy-MM-dd HH:mm:ss " and the message kind's name.
std::string LastMessageText(const QDateTime& at, const std::string& kindName);
// lbSndStat after a message was written.
std::string SentStateText();
// lbRcvStat: "정상처리" for response code "0000", else the code itself.
std::string ReceivedStateText(const std::string& responseCode);
// A line of the socket log Memo2; `count` is the messages waiting at a close.
std::string SocketLogText(links::SocketEvent event, int count);

}  // namespace kovo::window
