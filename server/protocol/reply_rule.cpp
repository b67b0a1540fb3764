/*
 * Derives the reply code and the reply message from a received message.
 */
#include "server/protocol/reply_rule.h"

namespace kovo::protocol {

// The third digit of seven is the ten-thousands place: 200640 gives 20 % 10 = 0, so it becomes
// 210640, while 210640 gives 1 and stays unchanged.
int AnswerCode(int code) { return (code / 10000) % 10 == 0 ? code + 10000 : code; }

Message MakeReply(const Message& received) {
  Message reply = received;
  reply.setSendId(received.recvId());
  reply.setRecvId(received.sendId());
  reply.setSendFlag('2');
  reply.setMessageCode(AnswerCode(received.messageCodeNumber()));
  reply.setResponseCode("0000");
  return reply;
}

}  // namespace kovo::protocol
