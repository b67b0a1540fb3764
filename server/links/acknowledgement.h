#pragma once
// The upstream network's 22-byte acknowledgement of a message, and the buffer in which the send
// link assembles one from the pieces the connection delivers.

#include <array>
#include <string>
#include <string_view>

namespace kovo::links {

// Layout, 0-based offsets: the acknowledged message's code (its header bytes 58-64), its date
// YYYYMMDD, its sequence number (header bytes 65-70), one spare byte.
namespace ack {
inline constexpr int kSize = 22;
inline constexpr int kCodeOffset = 0;
inline constexpr int kCodeWidth = 7;
inline constexpr int kDateOffset = 7;
inline constexpr int kDateWidth = 8;
inline constexpr int kSeqNoOffset = 15;
inline constexpr int kSeqNoWidth = 6;
inline constexpr int kSpareOffset = 21;
}  // namespace ack

// Every NUL of `bytes` replaced by a blank.
std::string BlankAckNuls(std::string_view bytes);

// A complete acknowledgement taken apart, every NUL read as a blank.
struct Acknowledgement {
  std::string bytes;  // all 22
  std::string code;
  std::string date;
  std::string seqNo;

  // The code read as a number; 0 when it is not one.
  int codeNumber() const;
};

// The acknowledgement in the first 22 of `bytes`; missing bytes read as blanks.
Acknowledgement ReadAcknowledgement(std::string_view bytes);

// AckBuf with its fill state: AckPos is the 1-based position of the next byte, AckRemain the
// number of bytes still expected. Empty means 22 zero bytes, AckPos 1, AckRemain 22.
class AckBuffer {
 public:
  AckBuffer() { Reset(); }

  int AckPos() const { return ackPos_; }
  int AckRemain() const { return ackRemain_; }
  bool empty() const { return ackPos_ == 1; }

  // Where the next received bytes go; room for AckRemain() bytes.
  char* writePosition() { return buffer_.data() + (ackPos_ - 1); }
  // Records `count` bytes written at writePosition(); true once all 22 are in.
  bool Received(int count);
  // The 22 bytes as they stand.
  std::string bytes() const { return std::string(buffer_.data(), buffer_.size()); }

  void Reset();

 private:
  std::array<char, ack::kSize> buffer_{};
  int ackPos_ = 1;
  int ackRemain_ = ack::kSize;
};

}  // namespace kovo::links
