#pragma once
// What a client program (or the server itself) asks to send: the request rows of one message
// code and one user, by a range of message numbers or, for the builders that allow it, by one
// send time (both numbers exactly "0"). Values are cp949 as the client gave them; whoever puts
// them into a statement escapes them or checks them to be digits.

#include <string>

namespace kovo {

struct SendRequest {
  std::string upcode;
  std::string userId;
  std::string SrtNo;
  std::string EndNo;
  std::string sendTime;
  // Asked for while a received message is processed (the automatic SMS of an answer or a
  // notice): its messages are owed to the network, kept in the send journal until acknowledged.
  bool owed = false;
};

}  // namespace kovo
