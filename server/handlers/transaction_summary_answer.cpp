// The network's answer to a client's transaction-summary request (0700100): the request's TRSUM
// row takes the summary.

#include <array>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/handlers/answer_update.h"
#include "server/handlers/received_moment.h"
#include "server/handlers/rerequest_answer_handlers.h"

namespace kovo::handlers {
namespace {

// Each entry names a TRSUM column, then the offset and width it is read from in the answer, then
// how its bytes are taken. ErrCode takes the response code at 85. The rest take the summary body
// from 135 up to 300 (Dummy: 286 + 14).
constexpr std::array kSummaryColumns{
    AnswerColumn{"ErrCode", 85, 4, Take::kTrimmed},
    AnswerColumn{"TotalCnt", 135, 6, Take::kTrimmed},
    AnswerColumn{"TotalGum", 141, 13, Take::kTrimmed},
    AnswerColumn{"InOkCnt", 154, 6, Take::kTrimmed},
    AnswerColumn{"InOkGum", 160, 13, Take::kTrimmed},
    AnswerColumn{"InErrCnt", 173, 6, Take::kTrimmed},
    AnswerColumn{"InErrGum", 179, 13, Take::kTrimmed},
    AnswerColumn{"TaOkCnt", 192, 6, Take::kTrimmed},
    AnswerColumn{"TaOkGum", 198, 13, Take::kTrimmed},
    AnswerColumn{"TaErrCnt", 211, 6, Take::kTrimmed},
    AnswerColumn{"TaErrGum", 217, 13, Take::kTrimmed},
    AnswerColumn{"Fee", 230, 9, Take::kTrimmed},
    AnswerColumn{"InSuCnt", 239, 6, Take::kTrimmed},
    AnswerColumn{"InSuGum", 245, 13, Take::kTrimmed},
    AnswerColumn{"InSuErrCnt", 258, 6, Take::kTrimmed},
    AnswerColumn{"InSuErrGum", 264, 13, Take::kTrimmed},
    AnswerColumn{"TrGubun", 277, 2, Take::kTrimmed},
    AnswerColumn{"SelectArea1", 279, 7, Take::kTrimmed},
    AnswerColumn{"Dummy", 286, 14, Take::kTrimmed},
};

}  // namespace

// Fills the request's TRSUM row, found by the answer's message number and the received moment's
// date, and marks it SR_FLAG '4'. Response "0100" is not singled out, so that answer completes the
// row too.
Outcome ReRequestAnswerHandlers::ProcRecv710100(const protocol::Message& message) {
  Log& log = services_.log;
  database::ServerDatabase& database = services_.database;
  const std::string code = message.messageCode();
  // The number reaches the statement unquoted.
  if (!db::isDigits(message.seqNo())) {
    // The whole message is logged so that the refused answer can still be examined; no statement
    // runs.
    log.AddLog("ProcRecv710100 refused, message number is not digits : " + message.bytes());
    return false;
  }
  UpdateStatement update(database.Mydb1(), "TRSUM");
  update.SetColumns(message, kSummaryColumns)
      .Set("SR_FLAG", "4")
      .Where("WHERE SeqNo = " + message.seqNo() + " and SendDate ='" +
             dateText(ReceivedMoment()) + "'");
  // On a database error the code and number are logged with the error, and the statement's outcome
  // is returned as it is, retry included.
  if (const Outcome updated = RunAnswerStatement(database, update.Text()); !updated) {
    log.AddLog(WithDatabaseError(" Error   : " + code + message.seqNo(), updated));
    return updated;
  }
  log.AddLog("거래집계 요구 응답전문 수신 : "_cp949 + code + message.seqNo());
  return true;
}

}  // namespace kovo::handlers
