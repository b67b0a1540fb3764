#include "server/handlers/transfer_answer_handlers.h"

#include "platform/db.h"
#include "server/protocol/whole_number.h"

namespace kovo::handlers {

TransferAnswerHandlers::TransferAnswerHandlers(database::ServerDatabase& database, Log& log,
                                               const SharedSettings& settings, AutoSms& autoSms)
    : database_(database), log_(log), settings_(settings), autoSms_(autoSms) {}

// Both numbers reach their statements unquoted.
bool TransferAnswerHandlers::SeqNoIsDigits(const protocol::Message& message,
                                           std::string_view handler) {
  const std::string seqNo = message.seqNo();
  if (db::isDigits(seqNo)) return true;
  log_.AddLog(std::string(handler) + " refused, message number is not digits : [" +
              message.messageCode() + "][" + seqNo + "]");
  return false;
}

bool TransferAnswerHandlers::InquiredNumberIsDigits(const protocol::Message& message,
                                                    std::string_view handler) {
  const std::string inquired = message.read(kInquiredTransferNumber);
  if (db::isDigits(inquired)) return true;
  log_.AddLog(std::string(handler) +
              " inquired transfer number is not digits, transfer row not updated : [" +
              message.messageCode() + "][" + message.seqNo() + "][" + inquired + "]");
  return false;
}

bool TransferAnswerHandlers::Execute(const std::string& sql, bool commitAfter) {
  if (database_.TryExecUpdateSql(sql, commitAfter ? "commit" : "")) return true;
  database_.CommitAfterError();
  return false;
}

}  // namespace kovo::handlers
