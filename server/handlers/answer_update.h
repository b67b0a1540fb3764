#pragma once
// Building the UPDATE with which an answer handler completes its request row: values read from
// message fields, each quoted and escaped, and a copy of the text fit for the log.

#include <QDateTime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db.h"
#include "server/core/log.h"
#include "server/database/server_database.h"
#include "server/handlers/message_handler.h"
#include "server/protocol/message.h"

namespace kovo::handlers {

// How a column's value is taken from its field. The name rules first remove the shift codes
// and blank a double-byte character cut in half (StripSoSi, TrimHangul); the fitted ones then
// fit the text to the column's `fit` bytes.
enum class Take {
  kAsReceived,         // the bytes as they stand
  kTrimmed,            // blanks and control bytes removed at both ends
  kName,               // name rule, trimmed
  kNameFitted,         // name rule, fitted left-aligned (blanks on the right, longer cut)
  kNameTrimmedFitted,  // name rule, trimmed, then fitted left-aligned
  kNameFittedRight,    // name rule, fitted right-aligned (blanks on the left)
  kSecret,             // trimmed; shown as '*' in the logged text (resident numbers)
  kBareNumber,         // trimmed and written without quotes; must be digits (BareColumnsAreDigits)
};

// One column of an answer row and the message field that fills it.
struct AnswerColumn {
  std::string_view column;
  int offset;
  int width;
  Take take;
  int fit = 0;  // the fitted name rules' width
};

// `text` without blanks and control bytes at either end.
std::string TrimBlanks(std::string_view text);

// The value `column` gets from `message`.
std::string ColumnValue(const protocol::Message& message, const AnswerColumn& column);

// False, with "<handler> refused, <what> is not digits : [code][number][value]" logged, when a
// value that goes into a statement unquoted is not digits.
bool IsDigitsOrRefused(Log& log, const protocol::Message& message, std::string_view handler,
                       std::string_view what, std::string_view value);
// The answer's message number, the key of its row, written bare.
bool MessageNumberIsDigits(Log& log, const protocol::Message& message, std::string_view handler);
// Every kBareNumber column of `columns` as the message carries it.
bool BareColumnsAreDigits(Log& log, const protocol::Message& message, std::string_view handler,
                          std::span<const AnswerColumn> columns);

// A failure line of a handler with the database's own word at its end: `line` + " : " + the
// number and text of the last error on Mydb1 ("1205 Lock wait timeout exceeded; ...").
std::string WithDatabaseError(const std::string& line, const database::ServerDatabase& database);
// The same with the error of a failed step: `line` + " : " + outcome.error().
std::string WithDatabaseError(const std::string& line, const Outcome& outcome);

// Runs a handler's statement on Mydb1 (and "commit" after it when asked). After a database
// error sends "commit" and returns the statement's outcome (Outcome::Failed with its error,
// whatever the "commit" met); the caller logs what failed.
Outcome RunAnswerStatement(database::ServerDatabase& database, const std::string& sql,
                           bool commitAfter = false);

// "UPDATE <table> SET a = 'x', b = 'y' <where>". Every value is single-quoted and escaped on
// `connection` (which need not be open), except bare numbers, which must be digits. The where
// clause is written as given: whatever it carries unquoted must have been checked by the
// caller.
class UpdateStatement {
 public:
  UpdateStatement(const db::Connection& connection, std::string_view table);

  UpdateStatement& Set(std::string_view column, std::string_view value);
  // A value kept out of the log: LoggedText shows it as '*' of the same length.
  UpdateStatement& SetSecret(std::string_view column, std::string_view value);
  // A value written without quotes; throws std::invalid_argument unless it is digits.
  UpdateStatement& SetBare(std::string_view column, std::string_view digits);
  UpdateStatement& SetColumns(const protocol::Message& message,
                              std::span<const AnswerColumn> columns);
  // SR_FLAG '4' and the receive date and time of `moment`: the row has its answer.
  UpdateStatement& MarkAnswered(const QDateTime& moment);
  UpdateStatement& Where(std::string clause);

  std::string Text() const { return Render(false); }
  std::string LoggedText() const { return Render(true); }

 private:
  enum class Shown { kQuoted, kSecret, kBare };
  struct Assignment {
    std::string column;
    std::string value;
    Shown shown;
  };
  std::string Render(bool maskSecrets) const;

  const db::Connection& connection_;
  std::string table_;
  std::vector<Assignment> assignments_;
  std::string where_;
};

// Whether an answered row takes the receive date and time.
enum class ReceiveTime { kWritten, kLeft };

// The update that completes the request row of `table` answered by `message`: the columns from
// the message, marked answered (SR_FLAG '4' and, unless left, the receive date and time), for
// the row of the answer's number and the date it was received on (ReceivedMoment). The number
// goes in bare; the caller has checked it to be digits.
UpdateStatement AnsweredRowUpdate(const db::Connection& connection,
                                  const protocol::Message& message, std::string_view table,
                                  std::span<const AnswerColumn> columns,
                                  ReceiveTime receiveTime = ReceiveTime::kWritten);

// "SELECT SeqNo FROM <table> WHERE SeqNo = <number> and SendDate = '<today>' and SR_FLAG = '4'
// and <column> = <value> ...": today's row of the answer's number when it holds every value
// `columns` take from `message` already. The number goes in bare, checked by the caller.
std::string AnswerStoredQuery(const db::Connection& connection, const protocol::Message& message,
                              std::string_view table, std::span<const AnswerColumn> columns);

}  // namespace kovo::handlers
