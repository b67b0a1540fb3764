// The 300-byte message as the receive side reads it: NULs read as blanks, the header fields, the
// message code as a number and its name, the reply rule, and the field routines the handlers
// apply to what they take from a received body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_check.h"
#include "platform/db.h"
#include "platform/text.h"
#include "server/protocol/field_routines.h"
#include "server/protocol/insufficient_balance_codes.h"
#include "server/protocol/message.h"
#include "server/protocol/msg_kind_names.h"
#include "server/protocol/reply_rule.h"
#include "server/protocol/whole_number.h"

namespace kovo::fuzz {
namespace {

using protocol::Message;

void CheckReply(const Message& received) {
  const Message reply = protocol::MakeReply(received);
  const std::string& in = received.bytes();
  const std::string& out = reply.bytes();
  Check(out.size() == 300, "a reply is not 300 bytes", out);
  Check(reply.sendId() == received.recvId() && reply.recvId() == received.sendId(),
        "the reply does not exchange sender and receiver", out);
  Check(reply.sendFlag() == '2', "the reply's send flag is not 2", out);
  Check(reply.responseCode() == "0000", "the reply's response code is not 0000", out);
  // Everything but the send flag, the two ids, the code and the response code as received.
  for (std::size_t i = 0; i < in.size(); ++i) {
    const bool changed =
        i == 15 || (i >= 16 && i < 36) || (i >= 58 && i < 65) || (i >= 85 && i < 89);
    if (!changed) Check(out[i] == in[i], "the reply changed a byte it keeps", out);
  }
  const std::string code = received.messageCode();
  if (db::isDigits(code)) {
    std::string answer = code;
    if (answer[2] == '0') answer[2] = '1';
    Check(reply.messageCode() == answer, "the reply's code is not the answer code", out);
  }
}

void CheckTrimHangul(std::string_view text) {
  const std::string trimmed = protocol::TrimHangul(text);
  Check(trimmed.size() <= text.size(), "TrimHangul made a text longer", text);
  if (!trimmed.empty()) {
    Check(static_cast<unsigned char>(trimmed.back()) >= ' ', "TrimHangul left a control byte",
          text);
  }
  // Every byte of 128 or more left is part of a whole character: none is cut in half or stray.
  for (std::size_t i = 0; i < trimmed.size();) {
    const std::size_t length = text::cp949CharLength(trimmed, i);
    Check(length == 2 || static_cast<unsigned char>(trimmed[i]) < 0x80,
          "TrimHangul left a byte that is no character", text);
    i += length;
  }
  // Bytes keep their places; only a byte of 128 or more may have become a blank.
  std::size_t begin = 0;
  while (begin < text.size() && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const char in = text[begin + i];
    Check(trimmed[i] == in || (trimmed[i] == ' ' && static_cast<unsigned char>(in) >= 0x80),
          "TrimHangul changed an ASCII byte", text);
  }
}

void CheckStripSoSi(std::string_view text) {
  const std::string stripped = protocol::StripSoSi(text);
  std::size_t codes = 0;
  for (char c : text) codes += c == protocol::kShiftOut || c == protocol::kShiftIn;
  Check(stripped.size() == text.size() - codes, "StripSoSi removed other bytes", text);
  Check(stripped.find(protocol::kShiftOut) == std::string::npos &&
            stripped.find(protocol::kShiftIn) == std::string::npos,
        "StripSoSi left a shift code", text);
}

void CheckFormatAmount(std::string_view text) {
  const std::optional<std::string> formatted = protocol::FormatAmount(text);
  const std::optional<std::int64_t> value = protocol::ParseWholeNumber(text);
  if (text.empty()) {
    Check(formatted == std::string(), "FormatAmount of nothing is not empty");
    return;
  }
  Check(formatted.has_value() == value.has_value(), "FormatAmount took another number", text);
  if (!formatted) return;
  // Groups of three digits from the right, a "-" only for a negative amount.
  std::string digits;
  std::size_t sinceComma = 0;
  bool first = true;
  std::string_view rest = *formatted;
  if (*value < 0) {
    Check(!rest.empty() && rest.front() == '-', "FormatAmount lost the sign", text);
    rest.remove_prefix(1);
  }
  for (char c : rest) {
    if (c == ',') {
      Check(sinceComma > 0 && sinceComma <= 3 && (first || sinceComma == 3),
            "FormatAmount grouped wrongly", *formatted);
      first = false;
      sinceComma = 0;
      continue;
    }
    Check(c >= '0' && c <= '9', "FormatAmount wrote something else than digits", *formatted);
    digits += c;
    ++sinceComma;
  }
  Check(first || sinceComma == 3, "FormatAmount grouped wrongly", *formatted);
  const std::uint64_t magnitude = *value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(*value)
                                             : static_cast<std::uint64_t>(*value);
  Check(digits == std::to_string(magnitude), "FormatAmount changed the amount", *formatted);
}

void CheckFitting(std::string_view text, int width) {
  const std::size_t expected = width > 0 ? static_cast<std::size_t>(width) : 0;
  Check(protocol::PadSpace(text, width, true).size() == expected, "PadSpace missed the width");
  Check(protocol::PadZero(text, width, false).size() == expected, "PadZero missed the width");
  const std::string wrapped = protocol::WrapSoSi(text, width);
  Check(wrapped.size() == (width >= 3 ? expected : 2), "WrapSoSi missed the width");
  Check(wrapped.front() == protocol::kShiftOut && wrapped.back() == protocol::kShiftIn,
        "WrapSoSi lost a shift code");
}

}  // namespace
}  // namespace kovo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo;
  using namespace kovo::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const auto exact = protocol::Message::fromReceived(input);
  Check(exact.has_value() == (size == 300), "a message of another length was taken");
  std::string bytes(input.substr(0, 300));
  bytes.resize(300, '\0');
  const protocol::Message message = *protocol::Message::fromReceived(bytes);
  Check(message.bytes().find('\0') == std::string::npos, "a NUL was not read as a blank");

  const int code = message.messageCodeNumber();
  protocol::MsgKindName(code, message.messageCode());
  CheckReply(message);

  const std::int64_t bank = protocol::WholeNumberOr(message.bankId(), 0);
  if (bank >= 1 && bank <= 99) {
    protocol::InsufficientBalanceCodes.matches(static_cast<int>(bank), message.responseCode());
  }

  // The routines on texts cut anywhere from the input (which may hold NULs and any length).
  const std::string_view body = input.size() > 120 ? input.substr(120) : input;
  CheckTrimHangul(input);
  CheckTrimHangul(body.substr(0, 30));
  CheckStripSoSi(input);
  CheckFormatAmount(input.substr(0, 24));
  CheckFormatAmount(protocol::TrimHangul(body.substr(0, 13)));
  CheckFitting(input, size > 0 ? static_cast<int>(data[0]) - 8 : 0);
  return 0;
}
