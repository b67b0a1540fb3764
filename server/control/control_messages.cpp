/*
 * Builds and queues the control messages to the banks. Queue reserves a message number and passes
 * it to QueueNumbered, which builds the header with BuildControlMessage. QueueNumbered puts open
 * and close messages on the send queue's owed list, calling keepOwed_, and every other code on the
 * request list, then logs the header when a tag is given. Most Send methods walk the bank records,
 * queue one message per matching bank and apply the arming rule once at the end. SendCloseAll
 * instead adds one step per bank to RetriedSends; it neither runs them nor arms the queue.
 */
#include "server/control/control_messages.h"

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "server/protocol/message.h"
#include "server/protocol/whole_number.h"

namespace kovo::control {
namespace {

using banks::TConfig;

// The virtual-account banks that take a failure notice, and the question asked before each.
struct FailureNoticeBank {
  int code;
  const char* question;  // UTF-8
};

constexpr FailureNoticeBank kFailureNoticeBanks[] = {
    {4, "국민은행으로 장애통보를 전송하시겠습니까?"},
    {11, "농협으로 장애통보를 전송하시겠습니까?"},
    {26, "신한은행으로 장애통보를 전송하시겠습니까?"},
};

// A bank takes a notice only when it has the virtual-account service and its BankID parses to a
// code in kFailureNoticeBanks. Anything else, including an unparsable id, gives null.
const FailureNoticeBank* FindFailureNoticeBank(const TConfig& bank) {
  if (bank.Service != protocol::kVirtualAccountService) return nullptr;
  const auto code = protocol::ParseWholeNumber(bank.BankID);
  if (!code) return nullptr;
  for (const FailureNoticeBank& candidate : kFailureNoticeBanks) {
    if (candidate.code == *code) return &candidate;
  }
  return nullptr;
}

ControlAddress AddressOf(const TConfig& bank) {
  return {bank.Service, bank.RecvID, bank.FirmID, bank.BankID};
}

// Left-pads with zeros to seven characters: 4 becomes "0000004". Longer text is kept whole because
// the pad count clamps at zero.
std::string CodeText(int code) {
  std::string text = std::to_string(code);
  return std::string(7 - std::min<std::size_t>(7, text.size()), '0') + text;
}

}  // namespace

protocol::Message BuildControlMessage(std::string_view sendId, const ControlAddress& address,
                                      int code, int seqNo, const QDateTime& moment) {
  protocol::Message message;  // blanks wherever nothing is written
  message.setService(address.service);
  message.setSendFlag('1');
  message.setSendId(sendId);
  message.setRecvId(address.recvId);
  message.setFirmId(address.firmId);
  message.setBankId(address.bankId);
  message.setMessageCode(code);
  message.setSeqNo(std::to_string(seqNo));
  message.setSendDate(dateText(moment));
  message.setSendTime(timeText(moment));
  return message;
}

ControlMessages::ControlMessages(banks::BankServices& services, banks::BankList& banks,
                                 std::function<void()> keepOwed)
    : services_(services), banks_(banks), keepOwed_(std::move(keepOwed)) {}

void ControlMessages::Queue(const ControlAddress& address, int code,
                            const std::optional<std::string>& logTag) {
  const int seqNo = numbering::ReserveMessageNumber(services_.numbering, services_.log);
  // -1 is the reservation's failure value; here the message is only logged and dropped, with no
  // retry.
  if (seqNo == -1) {
    services_.log.AddLog("Control message " + CodeText(code) + " of bank " +
                         std::string(address.bankId) + " firm " + std::string(address.firmId) +
                         " dropped: no message number");
    return;
  }
  QueueNumbered(address, code, seqNo, logTag);
}

void ControlMessages::QueueNumbered(const ControlAddress& address, int code, int seqNo,
                                    const std::optional<std::string>& logTag) {
  const protocol::Message message =
      BuildControlMessage(services_.config.NorvaID, address, code, seqNo, clock().now());
  // Only the open and close codes go to the owed list and trigger keepOwed_, when one is set.
  if (code == kBusinessOpenCode || code == kBusinessCloseCode) {
    services_.sendQueue.AppendOwed(message);
    if (keepOwed_) keepOwed_();
  } else {
    services_.sendQueue.AppendRequest(message);
  }
  // An empty tag still logs the bare header, as the open messages do; nullopt logs nothing.
  if (logTag) services_.log.AddLog(*logTag + std::string(message.headerBytes()));
}

void ControlMessages::SendOpenAll() {
  for (const TConfig& bank : banks_.records()) {
    Queue(AddressOf(bank), kBusinessOpenCode, std::string());
  }
  // Armed once after every bank is queued, not once per bank.
  services_.sendQueue.ApplyArmingRule();
}

void ControlMessages::SendOpenBank(const std::string& BankID, const std::string& FirmID,
                                   const std::string& RecvID) {
  // The address comes from the arguments with the firm-banking service, not from the bank list.
  Queue({protocol::kFirmBankingService, RecvID, FirmID, BankID}, kBusinessOpenCode, std::string());
  services_.sendQueue.ApplyArmingRule();
}

void ControlMessages::SendKBReStart() {
  for (const TConfig& bank : banks_.records()) {
    // Each record with BankID "04" and the virtual-account service gets one restart message.
    if (bank.BankID != "04" || bank.Service != protocol::kVirtualAccountService) continue;
    Queue(AddressOf(bank), kVirtualAccountRestartCode, "[국민가상 재개시 전문 송신]"_cp949);
  }
  services_.sendQueue.ApplyArmingRule();
}

void ControlMessages::SendErrNoti() {
  for (const TConfig& bank : banks_.records()) {
    const FailureNoticeBank* noticeBank = FindFailureNoticeBank(bank);
    if (noticeBank == nullptr) continue;
    // Asked once per matching bank; any answer other than kNo queues that bank's notice.
    const DialogAnswer answer =
        dialogs().ask(text::toCp949(noticeBank->question), "Kovo_Server", DialogButtons::kYesNo);
    if (answer == DialogAnswer::kNo) continue;
    Queue(AddressOf(bank), kFailureNoticeCode,
          "[가상 장애통보 전문 송신("_cp949 + bank.BankID + ")]");
  }
  services_.sendQueue.ApplyArmingRule();
}

void ControlMessages::SendCloseAll(RetriedSends& sends) {
  for (const TConfig& bank : banks_.records()) {
    std::string name =
        CodeText(kBusinessCloseCode) + " of bank " + bank.BankID + " firm " + bank.FirmID;
    // Each step owns a copy of its bank record and its own seqNo, so the bank list can change
    // before the step runs.
    sends.Add(
        [this, bank, seqNo = 0]() mutable -> std::optional<SendRequest> {
          // seqNo stays 0 until a reservation succeeds. A failed reservation throws NotNow with it
          // still 0, so the next run reserves again, while a step that already holds a number
          // reuses it.
          if (seqNo == 0) {
            const int reserved =
                numbering::ReserveMessageNumber(services_.numbering, services_.log);
            if (reserved == -1) throw NotNow("no message number");
            seqNo = reserved;
          }
          // The close message is queued without a log tag, and the step returns no further
          // request.
          QueueNumbered(AddressOf(bank), kBusinessCloseCode, seqNo, std::nullopt);
          return std::nullopt;
        },
        std::move(name));
  }
}

}  // namespace kovo::control
