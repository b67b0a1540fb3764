#pragma once
// The byte-level side of the upstream receive link: one connection's 300-byte message in the
// making, assembled from whatever pieces the connection delivers, and the rule that decides
// which of a connection's complete messages the link keeps. Pure; the link owns one assembly per
// connection and does the socket work around them.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "server/core/first_few.h"
#include "server/protocol/message.h"

namespace kovo::links {

class MessageAssembly {
 public:
  static constexpr int kSize = protocol::Message::kSize;

  // Where the next received bytes go; room for room() bytes, never more than complete the
  // message, so bytes of the next message stay in the connection.
  char* writePosition() { return bytes_.data() + filled_; }
  int room() const { return kSize - filled_; }
  int filled() const { return filled_; }
  // The bytes of the message so far, as received.
  std::string_view partial() const {
    return std::string_view(bytes_.data(), static_cast<std::size_t>(filled_));
  }

  // Records `count` bytes written at writePosition() (clamped to the room). Once all 300 are in,
  // the message with every NUL read as a blank, and the assembly is empty again.
  std::optional<protocol::Message> Received(int count);

 private:
  std::array<char, kSize> bytes_{};
  int filled_ = 0;
};

// Which of `messages`, complete on one connection in arrival order, the link keeps: every
// message of our services, and of the others only the first few the connection's `rejected`
// lets pass (the rest it counts). The rest are only answered "2222".
std::vector<bool> KeptMessages(const std::vector<protocol::Message>& messages, FirstFew& rejected);

}  // namespace kovo::links
