/*
 * Builds outgoing STX/ETX frames and parses incoming ones. ClientFrameReader splits a connection's
 * byte stream into frames and unframed text, and ReadClientFrame sorts each piece by its leading
 * characters. Fields are cut with the 1-based Copy, so short input gives empty fields instead of
 * errors.
 */
#include "server/clients/client_frames.h"

#include <algorithm>
#include <utility>

#include "server/protocol/field_routines.h"

namespace kovo::clients {

std::string Framed(std::string_view body) {
  std::string frame;
  frame.reserve(body.size() + 2);
  frame += kStx;
  frame += body;
  frame += kEtx;
  return frame;
}

std::string NoticeFrame(std::string_view code, std::string_view userId) {
  std::string body = "Q";
  body += code;
  body += protocol::PadSpace(userId, kUserIdWidth, true);
  return Framed(body);
}

std::string EntryNoticeFrame(std::string_view entry) {
  return Framed("Q" + protocol::PadSpace(entry, kNoticeCodeWidth + kUserIdWidth, true));
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  std::size_t last = text.size();
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

std::string_view Copy(std::string_view text, std::size_t start, std::size_t count) {
  // Position 0 or a position past the end gives empty; substr clamps a count that runs past the
  // end, so Copy("ABC", 2, 5) is "BC".
  if (start < 1 || start > text.size()) return {};
  return text.substr(start - 1, count);
}

std::vector<std::string> ClientFrameReader::Take(std::string_view bytes) {
  if (overlong_) return {};
  pending_.append(bytes);
  std::vector<std::string> frames;
  std::size_t start = 0;
  while (start < pending_.size()) {
    const bool framed = pending_[start] == kStx;
    // A frame ends at the next ETX; unframed text ends just before the next STX, which is left to
    // open the following frame.
    const std::size_t end = framed ? pending_.find(kEtx, start + 1) : pending_.find(kStx, start);
    // A frame without its ETX, or unframed text without a following STX, waits for more.
    if (end == std::string::npos) break;
    const std::size_t stop = framed ? end + 1 : end;
    frames.push_back(pending_.substr(start, stop - start));
    start = stop;
  }
  pending_.erase(0, start);
  overlong_ = pending_.size() > maxFrameBytes_ ||
              std::any_of(frames.begin(), frames.end(), [this](const std::string& frame) {
                return frame.size() > maxFrameBytes_;
              });
  if (!overlong_) return frames;
  pending_.clear();
  return {};
}

std::string ClientFrameReader::TakeUnframed() {
  if (!holdsUnframed()) return {};
  return std::exchange(pending_, {});
}

ClientFrame ReadClientFrame(std::string_view text) {
  // Ping is checked before the framing test because it arrives unframed.
  if (text.starts_with("PING")) return {ClientFrameKind::kPing, std::string(text.substr(4)), {}};
  if (text.size() < 2 || text.front() != kStx || text.back() != kEtx) {
    return {ClientFrameKind::kErrorPacket, {}, {}};
  }
  if (text[1] == 'C') {
    // Positions count from STX at 1, so 'C' is 2, the id is 3-12 and "SR" is 13-14; the mode is
    // the three characters before ETX.
    if (Copy(text, 13, 2) != "SR") return {ClientFrameKind::kBadLogin, {}, {}};
    return {ClientFrameKind::kLogin, std::string(TrimBlanks(Copy(text, 3, kUserIdWidth))),
            std::string(TrimBlanks(Copy(text, text.size() - 3, 3)))};
  }
  if (text[1] == 'F') {
    return {ClientFrameKind::kApproverCall, std::string(Copy(text, 3, text.size() - 3)), {}};
  }
  return {ClientFrameKind::kOtherFrame, {}, {}};
}

}  // namespace kovo::clients
