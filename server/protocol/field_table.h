#pragma once
// Filling and reading a message from a layout table: a builder describes a message as a
// constexpr array of MessageField and supplies column values; a handler reads a body into values.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/protocol/message.h"
#include "server/protocol/message_field.h"

namespace kovo::protocol {

// The value for a field's column: a column of the row being sent, or a value the builder
// computes (today's date, the company name). Not asked for fixed fields.
using ColumnValues = std::function<std::string(std::string_view column)>;

// The fields' bytes appended in table order, the way a builder assembles a message. A raw value
// of the wrong length changes the total, so the caller sends the result only when it is exactly
// 300 bytes (Message::fromBytes).
std::string AssembleFields(std::span<const MessageField> fields, const ColumnValues& valueOf);

// Writes every field at its offset. False, and the message unchanged, when a field's value does
// not fit its width exactly (a raw value of another length).
[[nodiscard]] bool FillFields(Message& message, std::span<const MessageField> fields,
                              const ColumnValues& valueOf);

struct FieldValue {
  std::string_view column;
  std::string value;  // the field's bytes as they stand, untrimmed
};

// Every field of the table read from the message, in table order.
std::vector<FieldValue> ReadFields(const Message& message, std::span<const MessageField> fields);

}  // namespace kovo::protocol
