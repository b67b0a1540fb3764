/*
 * Fills a protocol message with the header and the two leading body fields of a notice re-request,
 * taking every value from the request.
 */
#include "server/banks/notice_rerequest.h"

#include <string>

#include "platform/clock.h"

namespace kovo::banks {

protocol::Message BuildNoticeReRequest(const NoticeReRequest& request) {
  protocol::Message message;  // blanks wherever nothing is written
  message.setService(request.service);
  message.setSendFlag('1');
  message.setSendId(request.sendId);
  message.setRecvId(request.bank.RecvID);
  message.setFirmId(request.bank.FirmID);
  message.setBankId(request.bank.BankID);
  message.setMessageCode(request.code);
  message.setSeqNo(std::to_string(request.seqNo));
  // Date and time both come from the single moment, so the header never pairs one day's date with
  // the next day's time.
  message.setSendDate(dateText(request.moment));
  message.setSendTime(timeText(request.moment));
  message.setMissingNoticeKind(request.kind);
  message.writeText(kNoticeDate, request.noticeDate);
  message.writeNumber(kNoticeNumber, std::to_string(request.noticeNumber));
  return message;
}

}  // namespace kovo::banks
