#include "server/clients/client_frames.h"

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
  if (start < 1 || start > text.size()) return {};
  return text.substr(start - 1, count);
}

}  // namespace kovo::clients
