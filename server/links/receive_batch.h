#pragma once
// The hand-over from the upstream receive link to whoever processes what it received: when
// the network closes a connection, the link passes its list of received messages on.

#include <QDateTime>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "server/protocol/message.h"

namespace kovo::links {

// A received message, NULs already read as blanks, with the moment the server answered it.
struct ReceivedMessage : protocol::Message {
  // A message whose answer time is not known (one a start recovered from the journal).
  ReceivedMessage(protocol::Message message,  // NOLINT(google-explicit-constructor)
                  std::optional<QDateTime> answered = std::nullopt)
      : protocol::Message(std::move(message)), answeredAt(std::move(answered)) {}

  // When its reply ("1111" or "2222") was written; what it stores counts as received then.
  std::optional<QDateTime> answeredAt;
};

// Received messages in arrival order.
using ReceivedMessages = std::deque<ReceivedMessage>;

class BatchProcessor {
 public:
  virtual ~BatchProcessor() = default;

  // Processes the entries of `recvList` from the front, removing each once it is done and then
  // calling `entryRemoved`. May leave entries behind when it cannot go on (they wait for the
  // next batch). Must not throw.
  virtual void ProcessRecvList(ReceivedMessages& recvList,
                               const std::function<void()>& entryRemoved) = 0;

  // Whether the last ProcessRecvList that left entries behind only gave the event loop its turn
  // (its time for one go ran out): the rest goes on at once, after the events waiting.
  // Otherwise the first entry waits for the database and is tried again after a pause.
  virtual bool Yielded() const { return false; }
};

}  // namespace kovo::links
