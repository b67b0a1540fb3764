#pragma once
// A message of the network to the company as its header comes on the receive link: service
// QX2, sent by NORVA, firm FIRM0001 of bank 20, the body blank. What differs from one test to
// the next is a field of NetworkHeader.

#include <string>

#include "server/protocol/message.h"

namespace kovo {

struct NetworkHeader {
  char sendFlag = '2';  // '2' an answer, '1' sent unasked
  std::string recvId = "KOVO000001";
  std::string sendDate;
  std::string sendTime = "143000";
  std::string response = "0000";
};

inline protocol::Message NetworkMessage(int code, const std::string& seqNo,
                                        const NetworkHeader& header) {
  protocol::Message message;
  message.setService("QX2");
  message.setSendFlag(header.sendFlag);
  message.setSendId("NORVA");
  message.setRecvId(header.recvId);
  message.setFirmId("FIRM0001");
  message.setBankId("20");
  message.setMessageCode(code);
  message.setSeqNo(seqNo);
  message.setSendDate(header.sendDate);
  message.setSendTime(header.sendTime);
  message.setResponseCode(header.response);
  return message;
}

}  // namespace kovo
