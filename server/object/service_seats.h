#pragma once
// The clients the object service serves at once (COM_MAX_CONNECTIONS): a client's session takes
// a seat once the client has given the token and gives it back when it ends, so connections that
// never give it take no client's room. Any thread.

#include <QByteArray>
#include <QJsonValue>
#include <atomic>
#include <string>

namespace kovo::object {

class ServiceSeats {
 public:
  // Takes a seat while fewer than `max` are taken.
  bool TryTake(int max);
  void Give() { --taken_; }
  int taken() const { return taken_; }

 private:
  std::atomic<int> taken_{0};
};

// What a client past the cap is told: its log line, and its answer line (-32001, with `id`).
std::string NoSeatLogLine(int max);
QByteArray NoSeatAnswer(const QJsonValue& id, int max);

}  // namespace kovo::object
