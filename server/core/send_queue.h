#pragma once
// SendQueue: finished 300-byte messages waiting to go upstream, in order. Producers append and
// then apply the arming rule, which the send link installs; only the send link takes messages
// out. Main thread only.
//
// Two lanes. What is appended while received messages are processed (SetOwing) is owed to the
// network: their replies and re-requests, kept in the send journal until the network has
// acknowledged them. Everything else (requests of clients, control messages) goes to the
// request lane. While both lanes wait, the link takes from each in turn, requests first, so
// neither waits for the other's whole queue: a flood of replies or re-requests cannot hold a
// client's transfer back, nor a client's batch the replies.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kovo {

struct QueuedMessage {
  std::string bytes;
  bool owed = false;         // of the owed lane
  std::uint64_t record = 0;  // its number in the send journal; 0: none
  int failedSends = 0;       // sends the network did not acknowledge
};

class SendQueue {
 public:
  void Append(std::string message);
  bool empty() const { return requests_.empty() && owed_.empty(); }
  std::size_t size() const { return requests_.size() + owed_.size(); }
  // The message that goes next.
  const std::string& First() const { return Next().front().bytes; }
  QueuedMessage TakeFirst();
  // Every waiting message: the request lane (requestCount() of them) in order, then the owed lane.
  const std::string& at(std::size_t index) const;
  std::size_t requestCount() const { return requests_.size(); }
  void Clear();

  // Arms the send timer when messages wait and the send link is closed.
  void SetArmingRule(std::function<void()> rule) { armingRule_ = std::move(rule); }
  void ApplyArmingRule() {
    if (armingRule_ && !empty()) armingRule_();
  }

  // --- what is owed to the network ---
  // While on, Append puts messages on the owed lane.
  void SetOwing(bool owing) { owing_ = owing; }
  // Owed messages appended since the last NumberNewOwed, oldest first.
  std::vector<std::string> NewOwed() const;
  // Gives those messages their journal records `first`, `first` + 1, ...; 0 leaves them without.
  void NumberNewOwed(std::uint64_t first);
  // Puts an owed message (one of an earlier run, or one to be sent again) at the end of its lane.
  void AppendOwed(QueuedMessage message);
  // The network acknowledged owed message `record`, or the link gave it up.
  void SetSettledRule(std::function<void(std::uint64_t)> rule) { settledRule_ = std::move(rule); }
  void Settled(std::uint64_t record) {
    if (settledRule_ && record != 0) settledRule_(record);
  }

 private:
  bool NextIsOwed() const { return requests_.empty() || (!owed_.empty() && !lastWasOwed_); }
  const std::deque<QueuedMessage>& Next() const { return NextIsOwed() ? owed_ : requests_; }

  std::deque<QueuedMessage> requests_;
  std::deque<QueuedMessage> owed_;
  std::size_t newOwed_ = 0;  // at the end of owed_
  bool owing_ = false;
  bool lastWasOwed_ = true;  // requests go first
  std::function<void()> armingRule_;
  std::function<void(std::uint64_t)> settledRule_;
};

}  // namespace kovo
