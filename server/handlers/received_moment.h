#pragma once
// When the received message at work counts as received, for the dates and times its handler
// stores and the day of the row it answers: the moment the server answered it "1111", which the
// batch sets around each handler; now where that is not known (a message a start recovered from
// the journal, a handler called on its own). A message held up by the database, past midnight
// say, keeps the day it came on. Main thread only.

#include <QDateTime>
#include <optional>

namespace kovo::handlers {

// The moment the innermost ReceivedMomentScope set; clock().now() when it set none, or outside
// every scope.
QDateTime ReceivedMoment();

// Sets the moment for the life of the scope, then puts the previous one back.
class ReceivedMomentScope {
 public:
  explicit ReceivedMomentScope(std::optional<QDateTime> moment);
  ~ReceivedMomentScope();
  ReceivedMomentScope(const ReceivedMomentScope&) = delete;
  ReceivedMomentScope& operator=(const ReceivedMomentScope&) = delete;

 private:
  std::optional<QDateTime> previous_;
};

}  // namespace kovo::handlers
