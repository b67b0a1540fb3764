#pragma once
// What the upstream links report for the socket log. The window words them; the links only say
// what happened.

namespace kovo::links {

enum class SocketEvent {
  kMessageBytesReceived,  // receive link: bytes of a message arrived
  kAckSent,               // receive link: a message was answered ("1111" or "2222")
  kConnectionClosed,      // receive link: the network closed; count = messages waiting
  kServerReadError,       // receive link: reading a connection failed
  kClientReadError,       // send link: reading the acknowledgement failed
};

}  // namespace kovo::links
