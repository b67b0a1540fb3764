/*
 * Turns the fields of an answer message into column values and builds the UPDATE and SELECT text
 * that answer handlers run against their request rows. ColumnValue applies each AnswerColumn's
 * Take rule to its field. The digit checks log a refusal for any value that would go into a
 * statement unquoted, before the statement is built. UpdateStatement keeps its assignments in call
 * order and renders them on demand, quoting through its connection, so one object gives both the
 * executed text and a masked copy for the log. RunAnswerStatement executes the text and turns a
 * db::Error into a Failed outcome.
 */
#include "server/handlers/answer_update.h"

#include <stdexcept>

#include "platform/clock.h"
#include "server/handlers/received_moment.h"
#include "server/protocol/field_routines.h"

namespace kovo::handlers {

// Any byte at or below space counts as a blank. The comparison is unsigned, so double-byte text
// bytes are never trimmed. For example, "\t AB \r" gives "AB", and an all-blank field gives an
// empty string.
std::string TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

std::string ColumnValue(const protocol::Message& message, const AnswerColumn& column) {
  const std::string field = message.read(column.offset, column.width);
  switch (column.take) {
    case Take::kAsReceived:
      return field;
    case Take::kTrimmed:
    case Take::kSecret:
    case Take::kBareNumber:
      return TrimBlanks(field);
    case Take::kName:
      // TrimHangul may leave a blanked half character at the end.
      return TrimBlanks(protocol::TrimHangul(protocol::StripSoSi(field)));
    // The fitted rules pad or cut to column.fit bytes. The last argument picks the alignment the
    // Take comments name: true for left, false for right.
    case Take::kNameFitted:
      return protocol::PadSpace(protocol::TrimHangul(protocol::StripSoSi(field)), column.fit, true);
    case Take::kNameTrimmedFitted:
      return protocol::PadSpace(TrimBlanks(protocol::TrimHangul(protocol::StripSoSi(field))),
                                column.fit, true);
    case Take::kNameFittedRight:
      return protocol::PadSpace(protocol::TrimHangul(protocol::StripSoSi(field)), column.fit,
                                false);
  }
  // Reached only for a Take value outside the listed cases, which then gets the raw field.
  return field;
}

bool IsDigitsOrRefused(Log& log, const protocol::Message& message, std::string_view handler,
                       std::string_view what, std::string_view value) {
  if (db::isDigits(value)) return true;
  log.AddLog(std::string(handler) + " refused, " + std::string(what) + " is not digits : [" +
             message.messageCode() + "][" + message.seqNo() + "][" + std::string(value) + "]");
  return false;
}

bool MessageNumberIsDigits(Log& log, const protocol::Message& message, std::string_view handler) {
  const std::string seqNo = message.seqNo();
  if (db::isDigits(seqNo)) return true;
  log.AddLog(std::string(handler) + " refused, message number is not digits : [" +
             message.messageCode() + "][" + seqNo + "]");
  return false;
}

bool BareColumnsAreDigits(Log& log, const protocol::Message& message, std::string_view handler,
                          std::span<const AnswerColumn> columns) {
  for (const AnswerColumn& column : columns) {
    // Only kBareNumber columns are checked. The first one that is not digits is logged and ends
    // the loop, so the columns after it are not looked at.
    if (column.take == Take::kBareNumber &&
        !IsDigitsOrRefused(log, message, handler, column.column, ColumnValue(message, column))) {
      return false;
    }
  }
  return true;
}

std::string WithDatabaseError(const std::string& line, const database::ServerDatabase& database) {
  return line + " : " + database.DatabaseError();
}

std::string WithDatabaseError(const std::string& line, const Outcome& outcome) {
  return line + " : " + outcome.error();
}

Outcome RunAnswerStatement(database::ServerDatabase& database, const std::string& sql,
                           bool commitAfter) {
  // Only db::Error is caught here; any other exception leaves this function and reaches the
  // handler's caller.
  try {
    database.ExecUpdateSql(sql);
    if (commitAfter) database.ExecUpdateSql("commit");
    return Outcome::Done();
  } catch (const db::Error& error) {
    // The commit runs before the outcome is built. The returned outcome carries the statement's
    // error, never the commit's.
    database.CommitAfterError();
    return Outcome::Failed(error);
  }
}

UpdateStatement::UpdateStatement(const db::Connection& connection, std::string_view table)
    : connection_(connection), table_(table) {}

UpdateStatement& UpdateStatement::Set(std::string_view column, std::string_view value) {
  assignments_.push_back({std::string(column), std::string(value), Shown::kQuoted});
  return *this;
}

UpdateStatement& UpdateStatement::SetSecret(std::string_view column, std::string_view value) {
  assignments_.push_back({std::string(column), std::string(value), Shown::kSecret});
  return *this;
}

UpdateStatement& UpdateStatement::SetBare(std::string_view column, std::string_view digits) {
  // Throwing keeps an unquoted value to digits only. SetColumns reaches this for kBareNumber
  // columns, so a caller runs BareColumnsAreDigits first to log a refusal instead of getting an
  // exception.
  if (!db::isDigits(digits)) {
    throw std::invalid_argument(std::string(column) + " is not digits: " + std::string(digits));
  }
  assignments_.push_back({std::string(column), std::string(digits), Shown::kBare});
  return *this;
}

UpdateStatement& UpdateStatement::SetColumns(const protocol::Message& message,
                                             std::span<const AnswerColumn> columns) {
  for (const AnswerColumn& column : columns) {
    switch (column.take) {
      case Take::kSecret:
        SetSecret(column.column, ColumnValue(message, column));
        break;
      case Take::kBareNumber:
        SetBare(column.column, ColumnValue(message, column));
        break;
      default:
        Set(column.column, ColumnValue(message, column));
    }
  }
  return *this;
}

UpdateStatement& UpdateStatement::MarkAnswered(const QDateTime& moment) {
  return Set("SR_FLAG", "4")
      .Set("ReceiveDate", dateText(moment))
      .Set("ReceiveTime", timeText(moment));
}

UpdateStatement& UpdateStatement::Where(std::string clause) {
  where_ = std::move(clause);
  return *this;
}

UpdateStatement AnsweredRowUpdate(const db::Connection& connection,
                                  const protocol::Message& message, std::string_view table,
                                  std::span<const AnswerColumn> columns, ReceiveTime receiveTime) {
  // ReceivedMoment is read once, so the SendDate key and the receive date and time all come from
  // the same moment.
  const QDateTime moment = ReceivedMoment();
  UpdateStatement update(connection, table);
  update.SetColumns(message, columns);
  if (receiveTime == ReceiveTime::kWritten) {
    update.MarkAnswered(moment);
  } else {
    update.Set("SR_FLAG", "4");
  }
  // The message number is joined in bare; the caller must have passed MessageNumberIsDigits.
  update.Where("WHERE SeqNo = " + message.seqNo() + " and SendDate = '" + dateText(moment) + "'");
  return update;
}

std::string AnswerStoredQuery(const db::Connection& connection, const protocol::Message& message,
                              std::string_view table, std::span<const AnswerColumn> columns) {
  // The date key here is today's, not ReceivedMoment's as in AnsweredRowUpdate. Each column adds
  // one equality, so a row matches only when every value is stored already. A kBareNumber value
  // that is not digits is quoted rather than refused.
  std::string sql = "SELECT SeqNo FROM " + std::string(table) + " WHERE SeqNo = " +
                    message.seqNo() + " and SendDate = '" + todayText() + "' and SR_FLAG = '4'";
  for (const AnswerColumn& column : columns) {
    const std::string value = ColumnValue(message, column);
    sql += " and " + std::string(column.column) + " = " +
           (column.take == Take::kBareNumber && db::isDigits(value) ? value
                                                                     : connection.quote(value));
  }
  return sql;
}

// Assignments render in the order they were added. For example, Set("A","x") then
// SetSecret("B","123") logs as "UPDATE T SET A = <quoted x>, B = '***'".
std::string UpdateStatement::Render(bool maskSecrets) const {
  std::string sql = "UPDATE " + table_ + " SET ";
  for (std::size_t i = 0; i < assignments_.size(); ++i) {
    const Assignment& assignment = assignments_[i];
    if (i > 0) sql += ", ";
    sql += assignment.column + " = ";
    switch (assignment.shown) {
      case Shown::kBare:
        sql += assignment.value;
        break;
      case Shown::kSecret:
        if (maskSecrets) {
          sql += "'" + std::string(assignment.value.size(), '*') + "'";
          break;
        }
        // When masking is off, a secret is quoted like any other value.
        [[fallthrough]];
      case Shown::kQuoted:
        sql += connection_.quote(assignment.value);
    }
  }
  // With no Where call, the text ends after the last assignment and carries no WHERE clause.
  if (!where_.empty()) sql += " " + where_;
  return sql;
}

}  // namespace kovo::handlers
