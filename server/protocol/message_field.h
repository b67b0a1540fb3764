#pragma once
// One field of the 300-byte message: where it lies (0-based byte offset into the whole message,
// width in bytes), where its value comes from and how a value is fitted into it. Message
// layouts are written as constexpr arrays of these.

#include <span>
#include <string>
#include <string_view>

namespace kovo::protocol {

enum class FieldKind {
  kText,          // written from the left, blank-filled on the right, cut to the width
  kTextWhole,     // as kText, but cut between characters: a double-byte character that the
                  // width would split is left out and its place blank-filled
  kTextRight,     // blank-filled on the left, cut to the width (a code right-aligned)
  kNumber,        // zero-filled on the left, cut to the width keeping the first bytes
  kFixed,         // its literal (blanks when it has none); the value is not asked for
  kRaw,           // the value as stored, no fitting: a wrong length changes the message length
  kShiftWrapped,  // shift-out, text fitted to width - 2, shift-in (WrapSoSi)
};

struct MessageField {
  std::string_view column;  // the row column or value name that feeds the field; "" for fixed
  int offset;
  int width;
  FieldKind kind;
  std::string_view literal = {};  // kFixed only
};

// The bytes a field of `kind` and `width` holds for `value`. Exactly `width` bytes, except for
// a raw value of another length and a shift-wrapped field narrower than 3 (2 bytes).
std::string EncodeField(FieldKind kind, int width, std::string_view value);

// The bytes `field` holds for `value` (its literal for a fixed field).
std::string EncodeField(const MessageField& field, std::string_view value);

// True when the fields lie end to end in order from `begin` to `end`, each with a positive
// width, a column unless fixed, a fixed literal of the field width (or none) and a
// shift-wrapped width of at least 3. Layouts check themselves with static_assert.
constexpr bool IsContiguousLayout(std::span<const MessageField> fields, int begin, int end) {
  int next = begin;
  for (const MessageField& field : fields) {
    if (field.offset != next || field.width <= 0) return false;
    if (field.kind == FieldKind::kFixed) {
      if (!field.literal.empty() && field.literal.size() != static_cast<std::size_t>(field.width))
        return false;
    } else if (field.column.empty()) {
      return false;
    }
    if (field.kind == FieldKind::kShiftWrapped && field.width < 3) return false;
    next += field.width;
  }
  return next == end;
}

}  // namespace kovo::protocol
