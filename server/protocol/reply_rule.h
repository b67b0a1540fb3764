#pragma once
// How a received request or notice becomes the reply the server sends back.

#include "server/protocol/message.h"

namespace kovo::protocol {

// The code that answers `code`: its third of seven digits changed from 0 to 1 (0100100 is
// answered by 0110100, 9000990 by 9010990). A code whose third digit is not 0 is no request
// and is returned unchanged.
int AnswerCode(int code);

// The received message with sender and receiver ids exchanged, send flag '2', the answer code
// and response code "0000". Service, firm, bank, number, date, time, common area and body stay
// as received; handlers change what their reply needs on top of this.
Message MakeReply(const Message& received);

}  // namespace kovo::protocol
