/*
 * Turns what the send and receive links report into the cp949 texts of the main window's labels
 * and socket log, each built afresh from its arguments.
 */
#include "server/window/link_status_text.h"

#include "platform/text.h"

namespace kovo::window {

std::string LastMessageText(const QDateTime& at, const std::string& kindName) {
  // The pattern's trailing space separates the time from kindName, so an empty kindName still
  // leaves that space.
  return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")).toStdString() + kindName;
}

std::string SentStateText() { return "정상송신"_cp949; }

std::string ReceivedStateText(const std::string& responseCode) {
  // Exact match only: "0000" gives the processed text, while "0001" or an empty code is shown as
  // given.
  return responseCode == "0000" ? "정상처리"_cp949 : responseCode;
}

std::string SocketLogText(links::SocketEvent event, int count) {
  switch (event) {
    case links::SocketEvent::kMessageBytesReceived:
      return "업체서버 <------ NORVA-SERVER : 전문수신"_cp949;
    case links::SocketEvent::kAckSent:
      return "업체서버 ------> NORVA-SERVER : ACK 전송"_cp949;
    case links::SocketEvent::kConnectionClosed:
      return "업체서버 <--X--> NORVA-SERVER : TCP-CLOSE - 수신전문갯수:"_cp949 +
             std::to_string(count);
    case links::SocketEvent::kServerReadError:
      return "ServerSocket Read Error";
    case links::SocketEvent::kClientReadError:
      return "ClientSocket Read Error";
  }
  // Reached only for an event value that no case names; the log then gets an empty line.
  return {};
}

}  // namespace kovo::window
