/*
 * Runs one request from a client: CreatSendData logs it and maps its code to a builder, and Build
 * refuses it or chooses and fills the statement, queries, and hands the rows to BuildRows, which
 * assembles one message per row and queues it as a normal or owed request. Expand fills log-line
 * patterns from the request, the count, the clock or the current row; ExpandStatement fills
 * statements, escaping text values and admitting only digit strings for the message numbers.
 */
#include "server/builders/request_builders.h"

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/text.h"
#include "server/builders/builder_table.h"
#include "server/protocol/message.h"
#include "server/protocol/whole_number.h"

namespace kovo::builders {

RequestBuilders::RequestBuilders(database::ServerDatabase& database, Log& log, SendQueue& queue,
                                 const ServerConfig& config, const SharedSettings& settings)
    : database_(database), log_(log), queue_(queue), config_(config), settings_(settings) {}

bool RequestBuilders::CreatSendData(const SendRequest& request) {
  log_.AddLog("Client ---> :" + request.upcode + ":" + request.userId + ":" + request.SrtNo + ":" +
              request.EndNo + ":" + request.sendTime);
  // An upcode that does not parse becomes 0, which no table entry carries, so it ends in the code
  // error below.
  const BuilderDefinition* builder = FindBuilder(protocol::WholeNumberOr(request.upcode, 0));
  if (builder == nullptr) {
    log_.AddLog("SEND DATA 전문구분코드 ERROR"_cp949);
    return false;
  }
  const bool built = Build(*builder, request);
  // The arming rule runs only after Build returns true, not after a refusal, an empty selection or
  // a walk ended by an exception.
  if (built) queue_.ApplyArmingRule();
  return built;
}

bool RequestBuilders::Build(const BuilderDefinition& builder, const SendRequest& request) {
  // The setting is reached through a pointer to member; for SMS an empty gbSmsID refuses the
  // request before any query.
  if (builder.requiredSetting != nullptr && (settings_.*builder.requiredSetting).empty()) {
    log_.AddLog(Expand(builder.refusalLine, request));
    return false;
  }
  // The send-time statement is chosen only when the builder has one and both numbers are exactly
  // "0": on 0100100, SrtNo "0" and EndNo "0" select by SendTime, while "00" and "0" stay on the
  // range statement.
  const bool bySendTime =
      !builder.sendTimeStatement.empty() && request.SrtNo == "0" && request.EndNo == "0";
  if (!bySendTime && !(db::isDigits(request.SrtNo) && db::isDigits(request.EndNo))) {
    log_.AddLog("SEND DATA 전문번호 ERROR : "_cp949 + request.SrtNo + ":" + request.EndNo);
    return false;
  }

  db::Result rows = database_.Mydb1().query(
      ExpandStatement(bySendTime ? builder.sendTimeStatement : builder.rangeStatement, request));
  const std::uint64_t count = rows.rowCount();
  // No count line when the builder has none, as for 0400640, or when it wants one only with rows
  // and the selection is empty, as VAS_TRSUM does.
  if (!builder.countLine.empty() && (count > 0 || !builder.countLineOnlyWithRows))
    log_.AddLog(Expand(builder.countLine, request, count));
  if (count == 0) {
    log_.AddLog(Expand(builder.noRowLine, request));
    return false;
  }

  // Only kEndWalk catches here: an exception from any other builder's walk leaves Build, and
  // messages queued before it stay queued.
  if (builder.rowFailure != RowFailure::kEndWalk) return BuildRows(builder, request, rows);
  try {
    return BuildRows(builder, request, rows);
  } catch (const std::exception&) {
    return false;
  }
}

bool RequestBuilders::BuildRows(const BuilderDefinition& builder, const SendRequest& request,
                                db::Result& rows) {
  // Every row asks for the same columns in the same order, by the layout's own names: each name
  // is looked up once for the whole result, and a row finds it at the place it had in the row
  // before. A name the result does not have still throws as the look-up by name does.
  struct Known {
    std::string_view name;
    int index;
  };
  std::vector<Known> known;
  std::size_t next = 0;  // where the row's next name was asked in the row before
  const auto indexOf = [&rows, &known, &next](std::string_view column) {
    const auto same = [&](const Known& entry) {
      // A name passed as the same constant arrives with the same data pointer, so only the size
      // needs comparing; a different pointer falls back to comparing the text.
      return entry.name.data() == column.data() ? entry.name.size() == column.size()
                                                : entry.name == column;
    };
    // Rows ask in a fixed order, so the expected name is normally at known[next] and found in one
    // step; the scan below runs only when the order differs.
    if (next < known.size() && same(known[next])) return known[next++].index;
    for (std::size_t i = 0; i < known.size(); ++i) {
      if (same(known[i])) {
        next = i + 1;
        return known[i].index;
      }
    }
    // The index is cached even when negative, so an unknown name is looked up once per result.
    known.push_back({column, rows.fieldIndex(column)});
    next = known.size();
    return known.back().index;
  };
  const auto columnValue = [&rows, &indexOf](std::string_view column) {
    const int index = indexOf(column);
    return index < 0 ? rows.value(column) : rows.value(static_cast<std::size_t>(index));
  };
  const AcknowledgedRows& acknowledged = queue_.acknowledged();
  SecondStamp stamp;
  while (rows.next()) {
    next = 0;
    if (!acknowledged.empty()) {
      const std::string seqNo = columnValue("SeqNo");
      const std::string sendDate = columnValue("SendDate");
      // Still '1' only because its acknowledgement's update waits for the database.
      if (acknowledged.Contains(builder.table, seqNo, sendDate)) {
        log_.AddLog("Row acknowledged by the network, its update pending, not sent again : " +
                    std::string(builder.table) + " : " + seqNo + " : " + sendDate);
        continue;
      }
    }
    // Refreshed per row, so the build date and time written into each message are those of that
    // row's assembly.
    stamp.refresh();
    const RowSource row{columnValue, config_.Opt, stamp.date(), stamp.time()};

    std::string message;
    message.reserve(protocol::Message::kSize);
    bool complete = true;
    if (builder.rowFailure == RowFailure::kLogAndSkipRow) {
      try {
        AssembleRow(builder, row, message);
      } catch (const std::exception&) {
        log_.AddLog(Expand(builder.rowFailureLine, request));
        complete = false;
      }
    } else {
      AssembleRow(builder, row, message);
    }

    // An incomplete message is never sent, even should it happen to come to 300 bytes.
    const std::optional<protocol::Message> built =
        complete ? protocol::Message::fromBytes(message) : std::nullopt;
    // An owed request's messages go through AppendOwed, others through AppendRequest; a message
    // that could not be made is logged with its length instead.
    if (built && request.owed) {
      queue_.AppendOwed(*built);
    } else if (built) {
      queue_.AppendRequest(*built);
    } else {
      log_.AddLog(LengthRefusalLine(message));
    }
    // Passing the result lets {row:Message} read the current row; the count is 0 since the row
    // line uses none.
    if (!builder.rowLine.empty()) log_.AddLog(Expand(builder.rowLine, request, 0, &rows));
  }
  return true;
}

std::string RequestBuilders::Expand(std::string_view pattern, const SendRequest& request,
                                    std::uint64_t count, const db::Result* row) const {
  return ExpandPattern(pattern, [&](std::string_view name) -> std::optional<std::string> {
    if (name == "upcode") return request.upcode;
    if (name == "userId") return request.userId;
    if (name == "SrtNo") return request.SrtNo;
    if (name == "EndNo") return request.EndNo;
    if (name == "sendTime") return request.sendTime;
    if (name == "count") return std::to_string(count);
    // Read when the line is expanded, so 14:05:09 gives "14-05-09".
    if (name == "dashedTime") return clock().now().toString("hh-mm-ss").toStdString();
    if (row != nullptr && name.starts_with(kRowColumnPrefix))
      return row->value(name.substr(kRowColumnPrefix.size()));
    return std::nullopt;
  });
}

std::string RequestBuilders::ExpandStatement(std::string_view pattern, const SendRequest& request) {
  const db::Connection& connection = database_.Mydb1();
  return ExpandPattern(pattern, [&](std::string_view name) -> std::optional<std::string> {
    // Message numbers are written bare into the statement, so only digit strings are let through.
    if (name == "SrtNo" || name == "EndNo") {
      const std::string& number = name == "SrtNo" ? request.SrtNo : request.EndNo;
      // Build refuses other values first; a bare value that is not digits must never get here.
      if (!db::isDigits(number)) throw std::logic_error("message number is not digits");
      return number;
    }
    // Text values pass through the connection's escape before being placed between the statement's
    // quotes.
    if (name == "userId") return connection.escape(request.userId);
    if (name == "sendTime") return connection.escape(request.sendTime);
    if (name == "today") return connection.escape(todayText());
    return std::nullopt;
  });
}

}  // namespace kovo::builders
