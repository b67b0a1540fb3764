/*
 * Assembles each connection's message from partial reads, and picks which complete messages the
 * link keeps.
 */
#include "server/links/message_assembly.h"

#include <algorithm>

namespace kovo::links {

std::optional<protocol::Message> MessageAssembly::Received(int count) {
  filled_ += std::clamp(count, 0, room());
  if (filled_ < kSize) return std::nullopt;
  filled_ = 0;
  return protocol::Message::fromReceived(std::string_view(bytes_.data(), bytes_.size()));
}

std::vector<bool> KeptMessages(const std::vector<protocol::Message>& messages, FirstFew& rejected) {
  std::vector<bool> kept;
  kept.reserve(messages.size());
  for (const protocol::Message& message : messages) {
    // Because of ||, Pass() runs only for messages outside our services, so `rejected` counts only
    // those.
    kept.push_back(protocol::IsOurService(message.service()) || rejected.Pass());
  }
  return kept;
}

}  // namespace kovo::links
