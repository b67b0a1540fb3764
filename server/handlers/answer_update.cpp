#include "server/handlers/answer_update.h"

#include "platform/clock.h"
#include "server/protocol/field_routines.h"

namespace kovo::handlers {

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
      return TrimBlanks(field);
    case Take::kName:
      // TrimHangul may leave a blanked half character at the end.
      return TrimBlanks(protocol::TrimHangul(protocol::StripSoSi(field)));
    case Take::kNameFitted:
      return protocol::PadSpace(protocol::TrimHangul(protocol::StripSoSi(field)), column.fit, true);
    case Take::kNameTrimmedFitted:
      return protocol::PadSpace(TrimBlanks(protocol::TrimHangul(protocol::StripSoSi(field))),
                                column.fit, true);
    case Take::kNameFittedRight:
      return protocol::PadSpace(protocol::TrimHangul(protocol::StripSoSi(field)), column.fit,
                                false);
  }
  return field;
}

UpdateStatement::UpdateStatement(const db::Connection& connection, std::string_view table)
    : connection_(connection), table_(table) {}

UpdateStatement& UpdateStatement::Set(std::string_view column, std::string_view value) {
  assignments_.push_back({std::string(column), std::string(value), false});
  return *this;
}

UpdateStatement& UpdateStatement::SetSecret(std::string_view column, std::string_view value) {
  assignments_.push_back({std::string(column), std::string(value), true});
  return *this;
}

UpdateStatement& UpdateStatement::SetColumns(const protocol::Message& message,
                                             std::span<const AnswerColumn> columns) {
  for (const AnswerColumn& column : columns) {
    if (column.take == Take::kSecret) {
      SetSecret(column.column, ColumnValue(message, column));
    } else {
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
                                  std::span<const AnswerColumn> columns) {
  const QDateTime moment = clock().now();
  UpdateStatement update(connection, table);
  update.SetColumns(message, columns)
      .MarkAnswered(moment)
      .Where("WHERE SeqNo = " + message.seqNo() + " and SendDate = '" + dateText(moment) + "'");
  return update;
}

std::string UpdateStatement::Render(bool maskSecrets) const {
  std::string sql = "UPDATE " + table_ + " SET ";
  for (std::size_t i = 0; i < assignments_.size(); ++i) {
    const Assignment& assignment = assignments_[i];
    if (i > 0) sql += ", ";
    sql += assignment.column + " = ";
    sql += (maskSecrets && assignment.secret)
               ? "'" + std::string(assignment.value.size(), '*') + "'"
               : connection_.quote(assignment.value);
  }
  if (!where_.empty()) sql += " " + where_;
  return sql;
}

}  // namespace kovo::handlers
