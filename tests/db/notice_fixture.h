#pragma once
// The answer-handler fixture with what the notice handlers also work on: the send queue, the
// message numbering, the bank records and the company's sender id.

#include <string>
#include <string_view>
#include <vector>

#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/core/busy_flags.h"
#include "server/core/send_queue.h"
#include "server/core/server_config.h"
#include "server/numbering/message_numbering.h"
#include "server/protocol/field_routines.h"
#include "tests/db/answer_handler_fixture.h"

namespace kovo::handlers {

inline constexpr const char* kOurId = "KOVO000001";

// A notice the network sends the company for bank `bank`, firm FIRM0001: message number
// `seqNo` (as written), notice date `date` and notice number `number` (zero-filled).
inline protocol::Message Notice(std::string_view code, int number, std::string_view bank = "20",
                                std::string_view service = "QX2", std::string_view seqNo = "000123",
                                std::string_view date = kToday) {
  protocol::Message message = Answer(code, seqNo, "0000", bank);
  message.setService(service);
  message.setSendFlag('1');
  message.setRecvId(kOurId);
  message.writeText(120, 8, date);
  message.writeNumber(128, 6, std::to_string(number));
  return message;
}

class NoticeFixture : public AnswerHandlerTest {
 protected:
  NoticeFixture() {
    config_.NorvaID = kOurId;
    QObject::connect(&queue_, &SendQueue::armingRequested, [this] { ++armed_; });
  }

  banks::TConfig& AddBank(const std::string& bank, const std::string& service,
                          const std::string& firm = "FIRM0001") {
    banks::TConfig record;
    record.BankID = bank;
    record.FirmID = firm;
    record.RecvID = "RCV" + bank;
    record.Service = service;
    return banks_.Add(record);
  }

  std::vector<std::string> Queued() const {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < queue_.size(); ++i) messages.push_back(queue_.at(i).bytes());
    return messages;
  }
  // Message code and notice number of every queued message, as "0200640:000003".
  std::vector<std::string> QueuedCodesAndNumbers() const {
    std::vector<std::string> kinds;
    for (const std::string& message : Queued()) {
      kinds.push_back(message.substr(58, 7) + ":" + message.substr(128, 6));
    }
    return kinds;
  }
  std::vector<std::string> Rows(const std::string& sql) {
    return QueryRows(testDb_.connection(), sql);
  }

  SendQueue queue_;
  ServerConfig config_;
  BusyFlag flag_;
  numbering::MessageNumbering numbering_{database_.Mydb1(), log_, flag_};
  banks::BankServices services_{database_, log_, queue_, config_, numbering_};
  banks::BankList banks_;
  int armed_ = 0;
};

}  // namespace kovo::handlers
