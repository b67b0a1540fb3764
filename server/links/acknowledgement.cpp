/*
 * Takes a 22-byte acknowledgement apart into code, date and number fields, with NULs read as
 * blanks. AckBuffer tracks the fill of one acknowledgement as the connection delivers it in
 * pieces.
 */
#include "server/links/acknowledgement.h"

#include <algorithm>

#include "server/protocol/whole_number.h"

namespace kovo::links {

std::string BlankAckNuls(std::string_view bytes) {
  std::string blanked(bytes);
  std::replace(blanked.begin(), blanked.end(), '\0', ' ');
  return blanked;
}

int Acknowledgement::codeNumber() const {
  return static_cast<int>(protocol::WholeNumberOr(code, 0));
}

Acknowledgement ReadAcknowledgement(std::string_view bytes) {
  Acknowledgement ack;
  // Input shorter than 22 bytes is padded with blanks, so the substr calls below always find their
  // bytes.
  ack.bytes = BlankAckNuls(bytes.substr(0, ack::kSize));
  ack.bytes.resize(ack::kSize, ' ');
  ack.code = ack.bytes.substr(ack::kCodeOffset, ack::kCodeWidth);
  ack.date = ack.bytes.substr(ack::kDateOffset, ack::kDateWidth);
  ack.seqNo = ack.bytes.substr(ack::kSeqNoOffset, ack::kSeqNoWidth);
  return ack;
}

bool AckBuffer::Received(int count) {
  // The caller never asks for more than AckRemain bytes; clamp so a bad count cannot run past.
  count = std::clamp(count, 0, ackRemain_);
  ackPos_ += count;
  // A worked case: after Reset, AckPos is 1 and AckRemain is 22. After 21 bytes AckPos is 22 and
  // AckRemain is 1, which gives false. The 22nd byte makes AckPos 23, which gives true.
  if (ackPos_ <= ack::kSize) {
    ackRemain_ -= count;
    return false;
  }
  ackRemain_ = 0;
  return true;
}

void AckBuffer::Reset() {
  buffer_.fill('\0');
  ackPos_ = 1;
  ackRemain_ = ack::kSize;
}

}  // namespace kovo::links
