#pragma once
// The hand-over from the upstream receive link to whoever processes what it received: when
// the network closes a connection, the link passes its list of received messages on.

#include <deque>
#include <functional>

#include "server/protocol/message.h"

namespace kovo::links {

// Received messages in arrival order, NULs already read as blanks.
using ReceivedMessages = std::deque<protocol::Message>;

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
