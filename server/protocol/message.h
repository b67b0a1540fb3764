#pragma once
// The 300-byte message exchanged with the upstream network: a 120-byte header and a 180-byte
// body, cp949 text, fields addressed by 0-based byte offset and width.

#include <optional>
#include <string>
#include <string_view>

#include "server/protocol/message_field.h"

namespace kovo::protocol {

// The services of the header: firm banking, and virtual accounts.
inline constexpr char kFirmBankingService[] = "QX2";
inline constexpr char kVirtualAccountService[] = "VAS";

// Whether the server exchanges messages of this service at all. A received message of any other
// service is answered "2222" and dropped unhandled.
bool IsOurService(std::string_view service);

// Header fields, named for the request-table columns that feed them.
namespace header {
inline constexpr MessageField kReservedFront{"", 0, 12, FieldKind::kFixed};
inline constexpr MessageField kService{"Service", 12, 3, FieldKind::kText};    // "QX2" or "VAS"
inline constexpr MessageField kSendFlag{"SendFlag", 15, 1, FieldKind::kText};  // '1' or '2'
inline constexpr MessageField kSendId{"SendID", 16, 10, FieldKind::kText};
inline constexpr MessageField kRecvId{"RecvID", 26, 10, FieldKind::kText};
inline constexpr MessageField kReservedMiddle{"", 36, 12, FieldKind::kFixed};
inline constexpr MessageField kFirmId{"FirmID", 48, 8, FieldKind::kText};
inline constexpr MessageField kBankId{"BankID", 56, 2, FieldKind::kText};
inline constexpr MessageField kMessageCode{"UP_GUBUNCODE", 58, 7, FieldKind::kNumber};
inline constexpr MessageField kSeqNo{"SeqNo", 65, 6, FieldKind::kNumber};
inline constexpr MessageField kSendDate{"SendDate", 71, 8, FieldKind::kText};  // YYYYMMDD
inline constexpr MessageField kSendTime{"SendTime", 79, 6, FieldKind::kText};  // HHMMSS
inline constexpr MessageField kResponseCode{"ErrCode", 85, 4, FieldKind::kText};
inline constexpr MessageField kCommonArea{"COMMON_DUMMY", 89, 31, FieldKind::kText};
// Re-requests of missing notices use the first 30 bytes of the common area and put a kind
// character ('U', 'B' or 'C') in its last byte.
inline constexpr MessageField kMissingNoticeKind{"", 119, 1, FieldKind::kText};
}  // namespace header

// Exactly 300 bytes at all times. Reads and writes name a byte range inside the message; a range
// outside it is a programming error and throws std::out_of_range.
class Message {
 public:
  static constexpr int kSize = 300;
  static constexpr int kHeaderSize = 120;

  // 300 blanks.
  Message();

  // The bytes as built; nullopt unless exactly 300.
  static std::optional<Message> fromBytes(std::string_view bytes);
  // The bytes as received, every NUL read as a blank; nullopt unless exactly 300.
  static std::optional<Message> fromReceived(std::string_view bytes);

  const std::string& bytes() const { return bytes_; }
  std::string_view headerBytes() const { return std::string_view(bytes_).substr(0, kHeaderSize); }

  // The field's bytes as they stand.
  std::string read(int offset, int width) const;
  std::string read(const MessageField& field) const { return read(field.offset, field.width); }

  // Writes `value` fitted as `kind` over the range. False, and the message unchanged, when the
  // fitted value is not exactly `width` bytes (a raw value of another length, a shift-wrapped
  // field of width 1).
  [[nodiscard]] bool write(int offset, int width, FieldKind kind, std::string_view value);
  // As above with the field's offset, width, kind and (for a fixed field) literal.
  [[nodiscard]] bool write(const MessageField& field, std::string_view value);

  // Writes that are never refused (a range outside the message still throws).
  void writeText(int offset, int width, std::string_view value);    // blank-filled right
  void writeNumber(int offset, int width, std::string_view value);  // zero-filled left
  void writeText(const MessageField& field, std::string_view value) {
    writeText(field.offset, field.width, value);
  }
  void writeNumber(const MessageField& field, std::string_view value) {
    writeNumber(field.offset, field.width, value);
  }

  // Header fields. Setters fit the value as the field's kind.
  std::string service() const { return read(header::kService); }
  void setService(std::string_view value) { writeText(header::kService, value); }
  char sendFlag() const { return bytes_[header::kSendFlag.offset]; }
  void setSendFlag(char flag) { bytes_[header::kSendFlag.offset] = flag; }
  std::string sendId() const { return read(header::kSendId); }
  void setSendId(std::string_view value) { writeText(header::kSendId, value); }
  std::string recvId() const { return read(header::kRecvId); }
  void setRecvId(std::string_view value) { writeText(header::kRecvId, value); }
  std::string firmId() const { return read(header::kFirmId); }
  void setFirmId(std::string_view value) { writeText(header::kFirmId, value); }
  std::string bankId() const { return read(header::kBankId); }
  void setBankId(std::string_view value) { writeText(header::kBankId, value); }
  // The 7 bytes as they stand, and read as a number (0 when they do not form one).
  std::string messageCode() const { return read(header::kMessageCode); }
  int messageCodeNumber() const;
  // Zero-filled to 7 digits.
  void setMessageCode(int code);
  std::string seqNo() const { return read(header::kSeqNo); }
  void setSeqNo(std::string_view value) { writeNumber(header::kSeqNo, value); }
  std::string sendDate() const { return read(header::kSendDate); }
  void setSendDate(std::string_view value) { writeText(header::kSendDate, value); }
  std::string sendTime() const { return read(header::kSendTime); }
  void setSendTime(std::string_view value) { writeText(header::kSendTime, value); }
  std::string responseCode() const { return read(header::kResponseCode); }
  void setResponseCode(std::string_view value) { writeText(header::kResponseCode, value); }
  std::string commonArea() const { return read(header::kCommonArea); }
  void setCommonArea(std::string_view value) { writeText(header::kCommonArea, value); }
  char missingNoticeKind() const { return bytes_[header::kMissingNoticeKind.offset]; }
  void setMissingNoticeKind(char kind) { bytes_[header::kMissingNoticeKind.offset] = kind; }

  friend bool operator==(const Message&, const Message&) = default;

 private:
  explicit Message(std::string bytes) : bytes_(std::move(bytes)) {}
  void checkRange(int offset, int width) const;

  std::string bytes_;
};

}  // namespace kovo::protocol
