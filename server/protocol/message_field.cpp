/*
 * Turns a value into a field's bytes according to the field's kind, with each kind mapped to one
 * of the fitting routines. The field overload uses a fixed field's literal in place of the value.
 */
#include "server/protocol/message_field.h"

#include "platform/text.h"
#include "server/protocol/field_routines.h"

namespace kovo::protocol {

std::string EncodeField(FieldKind kind, int width, std::string_view value) {
  switch (kind) {
    case FieldKind::kText:
    case FieldKind::kFixed:
      return PadSpace(value, width, true);
    case FieldKind::kTextWhole:
      // The text is first cut between characters, with a negative width read as 0, so PadSpace
      // only has blanks left to add.
      return PadSpace(text::cp949Head(value, static_cast<std::size_t>(width < 0 ? 0 : width)),
                      width, true);
    case FieldKind::kTextRight:
      return PadSpace(value, width, false);
    case FieldKind::kNumber:
      return PadZero(value, width, false);
    case FieldKind::kRaw:
      return std::string(value);
    case FieldKind::kShiftWrapped:
      return WrapSoSi(value, width);
  }
  return std::string(value);
}

std::string EncodeField(const MessageField& field, std::string_view value) {
  return EncodeField(field.kind, field.width,
                     field.kind == FieldKind::kFixed ? field.literal : value);
}

}  // namespace kovo::protocol
