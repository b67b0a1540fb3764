#include "server/handlers/transfer_answer_handlers.h"

#include "server/handlers/answer_update.h"

namespace kovo::handlers {

TransferAnswerHandlers::TransferAnswerHandlers(database::ServerDatabase& database, Log& log,
                                               const SharedSettings& settings, AutoSms& autoSms)
    : database_(database), log_(log), settings_(settings), autoSms_(autoSms) {}

bool TransferAnswerHandlers::NumbersAreDigits(const protocol::Message& message,
                                              std::string_view handler, bool withInquiredNumber) {
  // Both numbers reach their statements unquoted.
  if (!MessageNumberIsDigits(log_, message, handler)) return false;
  return !withInquiredNumber ||
         IsDigitsOrRefused(log_, message, handler, "inquired transfer number",
                           message.read(kInquiredTransferNumber));
}

bool TransferAnswerHandlers::Execute(const std::string& sql, bool commitAfter) {
  return RunAnswerStatement(database_, sql, commitAfter);
}

}  // namespace kovo::handlers
