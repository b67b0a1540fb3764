#pragma once
// A request builder described as data: the statement that selects today's waiting rows, the log
// lines, the layout that turns one row into a 300-byte message and the few ways a builder
// deals with a failing row. The one engine (RequestBuilders) runs every description.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/builders/text_pattern.h"
#include "server/core/send_request.h"
#include "server/core/shared_settings.h"
#include "server/protocol/field_table.h"
#include "server/protocol/message_field.h"

namespace kovo::builders {

// Placeholders of statements. {SrtNo} and {EndNo} go in bare and are checked to be digits
// first; the others are escaped and sit between quotes in the pattern.
inline constexpr std::array<std::string_view, 5> kStatementPlaceholders = {
    "userId", "SrtNo", "EndNo", "sendTime", "today"};
// Placeholders of log lines: the request's values as given, the number of selected rows and the
// time of day as hh-mm-ss. Row lines may also name {row:Column}.
inline constexpr std::array<std::string_view, 7> kLogPlaceholders = {
    "upcode", "userId", "SrtNo", "EndNo", "sendTime", "count", "dashedTime"};

// Names a layout may use in place of a column, for values no row holds.
inline constexpr std::string_view kBuildDate = "#BuildDate";      // YYYYMMDD of building
inline constexpr std::string_view kBuildTime = "#BuildTime";      // HHMMSS of building
inline constexpr std::string_view kCompanyName = "#CompanyName";  // column OPT of config

// One selected row as a layout sees it.
struct RowSource {
  protocol::ColumnValues column;  // the row's column by name; an unknown column throws
  std::string_view companyName;
  std::string_view buildDate;
  std::string_view buildTime;
};

// Values a builder derives from its row by a rule of its own (named "#..." in its layout);
// nullopt for a name it does not know.
using DerivedValues = std::optional<std::string> (*)(std::string_view name, const RowSource& row);

// What a builder does when reading a row's values throws (a column missing from the table, a
// lost connection).
enum class RowFailure {
  kPassOut,        // the exception leaves the builder; messages of earlier rows stay queued
  kLogAndSkipRow,  // log rowFailureLine and the length line of the incomplete message, go on
  kEndWalk,        // stop silently and answer false; messages of earlier rows stay queued
};

struct BuilderDefinition {
  std::string_view name;  // the routine's name, for readers and test messages
  // The table its rows come from, whose acknowledged rows with an update pending it leaves out
  // (AcknowledgedRows).
  std::string_view table;
  // SELECT of the range SrtNo..EndNo; and, where the builder has one, the SELECT of one send time
  // used when both numbers are exactly "0".
  std::string_view rangeStatement;
  std::string_view sendTimeStatement = {};
  // Logged after the SELECT ("" for none), before the no-row test unless only with rows.
  std::string_view countLine = {};
  bool countLineOnlyWithRows = false;
  std::string_view noRowLine;
  std::span<const protocol::MessageField> layout;
  DerivedValues derive = nullptr;
  RowFailure rowFailure = RowFailure::kPassOut;
  std::string_view rowFailureLine = {};
  // Logged for every row after its length test, whether it was queued or not ("" for none).
  std::string_view rowLine = {};
  // A shared setting that must not be empty; otherwise refusalLine is logged and nothing is
  // selected.
  std::string SharedSettings::*requiredSetting = nullptr;
  std::string_view refusalLine = {};
};

// True when the builder's patterns use only their placeholders and its layout covers the 300 bytes
// end to end. Every table entry is checked with static_assert.
constexpr bool IsWellFormed(const BuilderDefinition& builder) {
  const std::span<const std::string_view> statement(kStatementPlaceholders);
  const std::span<const std::string_view> log(kLogPlaceholders);
  return !builder.name.empty() && !builder.table.empty() && !builder.rangeStatement.empty() &&
         !builder.noRowLine.empty() &&
         PatternUsesOnly(builder.rangeStatement, statement) &&
         PatternUsesOnly(builder.sendTimeStatement, statement) &&
         PatternUsesOnly(builder.countLine, log) && PatternUsesOnly(builder.noRowLine, log) &&
         PatternUsesOnly(builder.rowFailureLine, log) &&
         PatternUsesOnly(builder.rowLine, log, true) && PatternUsesOnly(builder.refusalLine, log) &&
         (builder.rowFailure != RowFailure::kLogAndSkipRow || !builder.rowFailureLine.empty()) &&
         ((builder.requiredSetting == nullptr) == builder.refusalLine.empty()) &&
         protocol::IsContiguousLayout(builder.layout, 0, 300);
}

// Appends the row's message to `message` field by field in layout order. When reading a value
// throws, `message` keeps the fields before it and the exception passes on.
void AssembleRow(const BuilderDefinition& builder, const RowSource& row, std::string& message);

// The log line for a message that is not 300 bytes and is therefore not sent.
std::string LengthRefusalLine(std::string_view message);

}  // namespace kovo::builders
