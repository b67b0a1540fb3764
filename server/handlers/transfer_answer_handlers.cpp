/*
 * Holds the constructor of the transfer answer handlers and two helpers that the transfer and
 * result answers share. The first checks that the inquired transfer number is all digits before
 * that number reaches a statement unquoted. The second runs one statement through
 * RunAnswerStatement, with an optional "commit" after it.
 */
#include "server/handlers/transfer_answer_handlers.h"

#include "server/handlers/answer_update.h"

namespace kovo::handlers {

TransferAnswerHandlers::TransferAnswerHandlers(database::ServerDatabase& database, Log& log,
                                               const SharedSettings& settings, AutoSms& autoSms)
    : database_(database), log_(log), settings_(settings), autoSms_(autoSms) {}

bool TransferAnswerHandlers::InquiredNumberIsDigits(const protocol::Message& message,
                                                    std::string_view handler) {
  const std::string inquired = message.read(kInquiredTransferNumber);
  if (db::isDigits(inquired)) return true;
  // The inquired number is logged between brackets exactly as read, so stray spaces or other bytes
  // stay visible.
  log_.AddLog(std::string(handler) +
              " inquired transfer number is not digits, transfer row not updated : [" +
              message.messageCode() + "][" + message.seqNo() + "][" + inquired + "]");
  return false;
}

Outcome TransferAnswerHandlers::Execute(const std::string& sql, bool commitAfter) {
  return RunAnswerStatement(database_, sql, commitAfter);
}

}  // namespace kovo::handlers
