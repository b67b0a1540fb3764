/*
 * Cuts LF-ended lines from buffer_ beginning at start_; scanned_ keeps later searches from
 * rereading bytes already known to hold no LF, and Compact drops the lines given.
 */
#include "server/object/request_lines.h"

#include <algorithm>

namespace kovo::object {

std::optional<QByteArray> RequestLines::NextLine() {
  if (overlong_) return std::nullopt;
  const qsizetype end = buffer_.indexOf('\n', std::max(start_, scanned_));
  if (end < 0) {
    scanned_ = buffer_.size();
    // A line still coming counts too: with a limit of 4096, 4097 bytes held without an LF already
    // make it overlong.
    overlong_ = buffer_.size() - start_ > maxLineBytes_;
    return std::nullopt;
  }
  if (end - start_ > maxLineBytes_) {
    overlong_ = true;
    return std::nullopt;
  }
  qsizetype length = end - start_;
  if (length > 0 && buffer_.at(end - 1) == '\r') --length;
  QByteArray line = buffer_.sliced(start_, length);
  start_ = end + 1;
  return line;
}

void RequestLines::Compact() {
  buffer_.remove(0, start_);
  scanned_ = std::max<qsizetype>(0, scanned_ - start_);
  start_ = 0;
  if (buffer_.capacity() > keptBufferBytes_ && buffer_.size() < keptBufferBytes_ / 4) {
    buffer_.squeeze();
  }
}

}  // namespace kovo::object
