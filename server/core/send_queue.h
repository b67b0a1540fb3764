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
//
// In the owed lane replies go ahead of the rest (re-requests and other requests of the server's
// own): the network waits for its replies, recovery can wait. Within each, the banks (firm id
// and bank code) take turns, one message each, so one bank's flood of notices or recovery holds
// another bank's replies for a send or two at most.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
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
  bool empty() const { return size() == 0; }
  std::size_t size() const {
    return requests_.size() + replies_.size() + others_.size() + newOwed_.size();
  }
  // The message that goes next.
  const std::string& First() const { return Next().bytes; }
  QueuedMessage TakeFirst();
  // Every waiting message: the request lane (requestCount() of them) in order, then the owed
  // lane: the replies and the rest bank by bank, then those not numbered yet.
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
  // Gives those messages their journal records `first`, `first` + 1, ... (0 leaves them
  // without) and puts them in their bank's turn.
  void NumberNewOwed(std::uint64_t first);
  // Puts an owed message (one of an earlier run, or one to be sent again) at the end of its
  // bank's messages.
  void AppendOwed(QueuedMessage message);
  // The network acknowledged owed message `record`, or the link gave it up.
  void SetSettledRule(std::function<void(std::uint64_t)> rule) { settledRule_ = std::move(rule); }
  void Settled(std::uint64_t record) {
    if (settledRule_ && record != 0) settledRule_(record);
  }

 private:
  // Owed messages of one kind, a queue per bank; the banks take turns in the order of their keys.
  class BankTurns {
   public:
    void Append(std::string bank, QueuedMessage message);
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const QueuedMessage& Next() const { return Turn()->second.front(); }
    QueuedMessage TakeNext();
    const QueuedMessage& at(std::size_t index) const;
    void Clear();

   private:
    std::map<std::string, std::deque<QueuedMessage>>::const_iterator Turn() const;

    std::map<std::string, std::deque<QueuedMessage>> banks_;
    std::string lastServed_;
    std::size_t count_ = 0;
  };

  bool OwedWaits() const { return size() > requests_.size(); }
  bool NextIsOwed() const { return requests_.empty() || (OwedWaits() && !lastWasOwed_); }
  const QueuedMessage& Next() const;
  QueuedMessage TakeOwed();
  void PutOwed(QueuedMessage message);

  std::deque<QueuedMessage> requests_;
  BankTurns replies_;
  BankTurns others_;
  std::deque<QueuedMessage> newOwed_;  // owed, not numbered yet
  bool owing_ = false;
  bool lastWasOwed_ = true;  // requests go first
  std::function<void()> armingRule_;
  std::function<void(std::uint64_t)> settledRule_;
};

}  // namespace kovo
