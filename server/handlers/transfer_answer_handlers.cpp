#include "server/handlers/transfer_answer_handlers.h"

#include "platform/db.h"
#include "server/protocol/whole_number.h"

namespace kovo::handlers {

TransferAnswerHandlers::TransferAnswerHandlers(database::ServerDatabase& database, Log& log,
                                               const SharedSettings& settings, AutoSms& autoSms)
    : database_(database), log_(log), settings_(settings), autoSms_(autoSms) {}

bool TransferAnswerHandlers::NumbersAreDigits(const protocol::Message& message,
                                              std::string_view handler, bool withInquiredNumber) {
  // Both numbers reach their statements unquoted.
  const std::string seqNo = message.seqNo();
  if (!db::isDigits(seqNo)) {
    log_.AddLog(std::string(handler) + " refused, message number is not digits : [" +
                message.messageCode() + "][" + seqNo + "]");
    return false;
  }
  if (withInquiredNumber) {
    const std::string inquired = message.read(kInquiredTransferNumber);
    if (!db::isDigits(inquired)) {
      log_.AddLog(std::string(handler) + " refused, inquired transfer number is not digits : [" +
                  message.messageCode() + "][" + seqNo + "][" + inquired + "]");
      return false;
    }
  }
  return true;
}

bool TransferAnswerHandlers::Execute(const std::string& sql, bool commitAfter) {
  if (database_.TryExecUpdateSql(sql, commitAfter ? "commit" : "")) return true;
  database_.CommitAfterError();
  return false;
}

}  // namespace kovo::handlers
