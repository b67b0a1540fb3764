/*
 * Converts between layout tables and messages: assembling appends each field's encoding, filling
 * writes each field into a message, and reading pairs each field's bytes with its column.
 */
#include "server/protocol/field_table.h"

namespace kovo::protocol {
namespace {

// Fixed fields never call the callback; their literal is put in later by EncodeField or
// Message::write.
std::string ValueFor(const MessageField& field, const ColumnValues& valueOf) {
  return field.kind == FieldKind::kFixed ? std::string() : valueOf(field.column);
}

}  // namespace

std::string AssembleFields(std::span<const MessageField> fields, const ColumnValues& valueOf) {
  std::string assembled;
  for (const MessageField& field : fields)
    assembled += EncodeField(field, ValueFor(field, valueOf));
  return assembled;
}

bool FillFields(Message& message, std::span<const MessageField> fields,
                const ColumnValues& valueOf) {
  // The writes go to a copy, so a field refused partway through leaves the caller's message as it
  // was.
  Message filled = message;
  for (const MessageField& field : fields) {
    if (!filled.write(field, ValueFor(field, valueOf))) return false;
  }
  message = filled;
  return true;
}

std::vector<FieldValue> ReadFields(const Message& message, std::span<const MessageField> fields) {
  std::vector<FieldValue> values;
  values.reserve(fields.size());
  for (const MessageField& field : fields) values.push_back({field.column, message.read(field)});
  return values;
}

}  // namespace kovo::protocol
