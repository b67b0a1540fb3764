/*
 * Holds a message's 300 bytes and checks every ranged access with checkRange. The refusable writes
 * fit their value through EncodeField, while the never-refused ones call PadSpace or PadZero
 * directly. Received bytes have each NUL turned into a blank, but built bytes are kept exactly as
 * given. The header accessors are built on these reads and writes.
 */
#include "server/protocol/message.h"

#include <algorithm>
#include <stdexcept>

#include "server/protocol/field_routines.h"
#include "server/protocol/whole_number.h"

namespace kovo::protocol {

bool IsOurService(std::string_view service) {
  return service == kFirmBankingService || service == kVirtualAccountService;
}

Message::Message() : bytes_(kSize, ' ') {}

std::optional<Message> Message::fromBytes(std::string_view bytes) {
  if (bytes.size() != static_cast<std::size_t>(kSize)) return std::nullopt;
  return Message(std::string(bytes));
}

std::optional<Message> Message::fromReceived(std::string_view bytes) {
  if (bytes.size() != static_cast<std::size_t>(kSize)) return std::nullopt;
  std::string text(bytes);
  // Each NUL becomes a blank, so a NUL-filled field reads the same as a blank one.
  std::replace(text.begin(), text.end(), '\0', ' ');
  return Message(std::move(text));
}

void Message::checkRange(int offset, int width) const {
  // Testing offset > kSize - width instead of offset + width > kSize avoids overflowing the sum,
  // which is safe because a negative width is rejected first. For example, offset 295 with width
  // 10 gives 295 > 290, so it throws.
  if (offset < 0 || width < 0 || offset > kSize - width) {
    throw std::out_of_range("message field " + std::to_string(offset) + "/" +
                            std::to_string(width) + " lies outside the 300 bytes");
  }
}

std::string Message::read(int offset, int width) const {
  checkRange(offset, width);
  return bytes_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(width));
}

bool Message::write(int offset, int width, FieldKind kind, std::string_view value) {
  checkRange(offset, width);
  const std::string fitted = EncodeField(kind, width, value);
  // Raw values and narrow shift-wrapped values can come out at a different length. Refusing them
  // before the replace keeps the message at exactly 300 bytes.
  if (fitted.size() != static_cast<std::size_t>(width)) return false;
  bytes_.replace(static_cast<std::size_t>(offset), fitted.size(), fitted);
  return true;
}

bool Message::write(const MessageField& field, std::string_view value) {
  return write(field.offset, field.width, field.kind,
               field.kind == FieldKind::kFixed ? field.literal : value);
}

void Message::writeText(int offset, int width, std::string_view value) {
  checkRange(offset, width);
  bytes_.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(width),
                 PadSpace(value, width, true));
}

void Message::writeNumber(int offset, int width, std::string_view value) {
  checkRange(offset, width);
  bytes_.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(width),
                 PadZero(value, width, false));
}

int Message::messageCodeNumber() const {
  // Seven bytes cannot overflow an int; anything that is not a number counts as 0.
  return static_cast<int>(WholeNumberOr(messageCode(), 0));
}

// A code of 58 becomes "58" and is then zero-filled to "0000058". A code longer than seven digits
// keeps only its first seven.
void Message::setMessageCode(int code) { writeNumber(header::kMessageCode, std::to_string(code)); }

}  // namespace kovo::protocol
