#pragma once
// The shape every handler of a received message has, so the dispatcher can keep one table of
// message code and handler.

#include <functional>

#include "server/protocol/message.h"

namespace kovo::handlers {

// Takes one received 300-byte message and returns true when it was handled: its rows written
// and its reply queued. False means nothing should follow from it (no client notice, no saved
// file). A handler catches its own database errors.
using MessageHandler = std::function<bool(const protocol::Message&)>;

// A member handler of `owner` as a MessageHandler; `owner` must outlive the result.
template <class Owner>
MessageHandler BindHandler(Owner& owner, bool (Owner::*handler)(const protocol::Message&)) {
  return [&owner, handler](const protocol::Message& message) { return (owner.*handler)(message); };
}

}  // namespace kovo::handlers
