#pragma once
// The shape every handler of a received message has, so the dispatcher can keep one table of
// message code and handler, and the outcome a handler reports.

#include <functional>
#include <string>
#include <utility>

#include "platform/db.h"
#include "server/protocol/message.h"

namespace kovo::handlers {

// What became of one received message in its handler, decided by the handler's own statements
// (the dispatcher's header holds what it then does with each):
//   done         its work is complete (its rows written, what it owes queued);
//   not handled  it cannot be done: refused for its content (logged by the handler, no error)
//                or an error of one of its statements (error() holds it);
//   retry        a passing error of the database (db::isPassing) kept a step from completing:
//                the message runs again later, and the steps it completed are not done twice.
class Outcome {
 public:
  enum class Kind { kDone, kNotHandled, kRetry };

  // true: done; false: not handled, for a reason the handler has logged.
  Outcome(bool done) : kind_(done ? Kind::kDone : Kind::kNotHandled) {}  // NOLINT

  static Outcome Done() { return Outcome(true); }
  // A statement of the handler failed with `error`: retry when the error is passing, else not
  // handled with it.
  static Outcome Failed(const db::Error& error) {
    return Outcome(db::isPassing(error.number()) ? Kind::kRetry : Kind::kNotHandled,
                   db::describe(error), db::isConnectionLoss(error.number()));
  }
  // A step that cannot be completed now for a passing cause other than a statement's error.
  static Outcome Retry(std::string why) { return Outcome(Kind::kRetry, std::move(why), false); }

  Kind kind() const { return kind_; }
  bool done() const { return kind_ == Kind::kDone; }
  bool retry() const { return kind_ == Kind::kRetry; }
  explicit operator bool() const { return done(); }
  // The database's error ("1205 Lock wait timeout exceeded; ..."); empty when none.
  const std::string& error() const { return error_; }
  // Whether the error was the loss of the connection.
  bool lost() const { return lost_; }

 private:
  Outcome(Kind kind, std::string error, bool lost)
      : kind_(kind), error_(std::move(error)), lost_(lost) {}

  Kind kind_;
  std::string error_;
  bool lost_ = false;
};

// Takes one received 300-byte message and returns its outcome. A handler catches its own
// database errors and reports them through the outcome.
using MessageHandler = std::function<Outcome(const protocol::Message&)>;

// A member handler of `owner` as a MessageHandler; `owner` must outlive the result.
template <class Owner>
MessageHandler BindHandler(Owner& owner, Outcome (Owner::*handler)(const protocol::Message&)) {
  return [&owner, handler](const protocol::Message& message) { return (owner.*handler)(message); };
}

}  // namespace kovo::handlers
