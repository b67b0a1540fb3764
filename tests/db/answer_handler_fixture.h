#pragma once
// A test database, the server's statement routines on it, a set clock, a recording log and the
// transfer answer handlers, with helpers to plant and read request rows.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/handlers/auto_sms.h"
#include "server/handlers/transfer_answer_handlers.h"
#include "server/protocol/message.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_database.h"

namespace kovo::handlers {

using HandlerMethod = Outcome (TransferAnswerHandlers::*)(const protocol::Message&);
using Row = std::map<std::string, std::optional<std::string>>;

inline constexpr std::string_view kToday = "20240305";
inline constexpr std::string_view kYesterday = "20240304";

// Records what it is asked for and answers as told.
class RecordingAutoSms final : public AutoSms {
 public:
  AutoSmsResult MakeAutoSms(const AutoSmsRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::vector<AutoSmsRequest> requests;
  AutoSmsResult answer = AutoSmsResult::kDone;
};

// An answer with the header filled as the network sends it. `seqNo` is written as given, so a
// test can put anything there.
inline protocol::Message Answer(std::string_view code, std::string_view seqNo,
                                std::string_view response, std::string_view bank = "20") {
  protocol::Message message;
  message.setService("QX2");
  message.setSendFlag('2');
  message.setSendId("NORVA");
  message.setRecvId("FIRM000001");
  message.setFirmId("FIRM0001");
  message.setBankId(bank);
  message.writeText(58, 7, code);
  message.writeText(65, 6, seqNo);
  message.setSendDate(kToday);
  message.setSendTime("143000");
  message.writeText(85, 4, response);
  return message;
}

class AnswerHandlerTest : public ::testing::Test {
 protected:
  AnswerHandlerTest() {
    database_.Mydb1().setSettings(testDb_.settings());
    database_.Mydb1().connect();
  }

  void Exec(const std::string& sql) { testDb_.connection().exec(sql); }

  // A request row still waiting for its answer; no errCode means NULL.
  void InsertRow(std::string_view table, std::string_view date, int seqNo,
                 std::optional<std::string> errCode = std::nullopt) {
    Exec("INSERT INTO " + std::string(table) + " (SendDate, SeqNo, sr_flag, ErrCode) VALUES ('" +
         std::string(date) + "', " + std::to_string(seqNo) + ", '1', " +
         (errCode ? "'" + *errCode + "'" : std::string("NULL")) + ")");
  }

  Row ReadRow(std::string_view table, std::string_view date, int seqNo,
              const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + column;
    db::Result result = testDb_.connection().query(
        "SELECT " + list + " FROM " + std::string(table) + " WHERE SendDate = '" +
        std::string(date) + "' AND SeqNo = " + std::to_string(seqNo));
    Row row;
    if (!result.next()) return row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      row[columns[i]] = result.isNull(i) ? std::nullopt : std::optional(result.value(i));
    }
    return row;
  }

  // Every column of every row of the table, to show that nothing changed.
  std::string TableDump(std::string_view table) {
    db::Result result = testDb_.connection().query("SELECT * FROM " + std::string(table) +
                                                   " ORDER BY SendDate, SeqNo");
    std::string dump;
    while (result.next()) {
      for (std::size_t i = 0; i < result.fieldCount(); ++i) {
        dump += result.isNull(i) ? "NULL" : "'" + result.value(i) + "'";
        dump += i + 1 < result.fieldCount() ? "," : "\n";
      }
    }
    return dump;
  }

  // The database's error for a statement on `table` after the test renamed it away, as the
  // handlers' failure lines end with it.
  std::string MissingTable(std::string_view table) const {
    std::string lower(table);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "1146 Table '" + testDb_.name() + "." + lower + "' doesn't exist";
  }

  // A trigger that refuses every `statement` ("INSERT" or "UPDATE") on `table`: an error of the
  // statement itself, which kRefused ends the handlers' failure lines with. Allow() drops it.
  static constexpr std::string_view kRefused = "1644 refused by the test";
  void Refuse(std::string_view table, std::string_view statement) {
    Exec("CREATE TRIGGER refusal BEFORE " + std::string(statement) + " ON " + std::string(table) +
         " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the test'");
  }
  void Allow() { Exec("DROP TRIGGER IF EXISTS refusal"); }

  // Statements the handlers' connection has run so far, this query not counted.
  std::uint64_t StatementsRun() {
    db::Result result = database_.Mydb1().query("SHOW SESSION STATUS LIKE 'Questions'");
    result.next();
    return std::stoull(result.value(1)) - 1 - statusQueries_++;
  }

  // The log in UTF-8, so expectations and failures read as text.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log_.lines()) lines.push_back(text::toUtf8(line));
    return lines;
  }

  TestDatabase testDb_;
  database::ServerDatabase database_;
  ManualClock clock_{QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))};
  ScopedClock useClock_{clock_};
  RecordingLog log_;
  SharedSettings settings_;
  RecordingAutoSms autoSms_;
  TransferAnswerHandlers handlers_{database_, log_, settings_, autoSms_};

 private:
  std::uint64_t statusQueries_ = 0;
};

}  // namespace kovo::handlers
