#pragma once
// SendQueue: finished 300-byte messages waiting to go upstream, in order. Producers append a
// request or an owed message, each by its name, and then apply the arming rule, which asks the
// send link (armingRequested) to arm its timer; only the send link takes messages out. Main
// thread only.
//
// Two lanes. What received messages owe the network (their replies and re-requests, each with
// its entry in the ledger of owed messages, kept in the send journal until the network has
// acknowledged them) goes to the owed lane; everything else (requests of clients, control
// messages) to the request lane. While both lanes wait, the link takes from each in turn,
// requests first, so neither waits for the other's whole queue: a flood of replies or
// re-requests cannot hold a client's transfer back, nor a client's batch the replies.
//
// In the owed lane replies go ahead of the rest (re-requests and other requests of the server's
// own): the network waits for its replies, recovery can wait. Within each, the banks (firm id
// and bank code) take turns, one message each, so one bank's flood of notices or recovery holds
// another bank's replies for a send or two at most.

#include <QObject>
#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "server/core/acknowledged_rows.h"
#include "server/core/owed_messages.h"
#include "server/protocol/message.h"

namespace kovo {

struct QueuedMessage {
  protocol::Message message;
  OwedMessages::Id owed = 0;  // its entry in the ledger of owed messages; 0: a request
  int failedSends = 0;        // sends the network did not acknowledge
};

class SendQueue : public QObject {
  Q_OBJECT

 public:
  // A request of a client or of the server's own.
  void AppendRequest(const protocol::Message& message);
  // A message a received message owes the network; it gets its entry in owed(). False, and
  // nothing queued, when owed() refuses it as a repeat of one still outstanding.
  bool AppendOwed(const protocol::Message& message);
  // Puts an owed message that has its entry (one of an earlier run, or one to be sent again) at
  // the end of its bank's messages.
  void Requeue(QueuedMessage message);
  bool empty() const { return size() == 0; }
  std::size_t size() const { return requests_.size() + replies_.size() + others_.size(); }
  // The message that goes next.
  const protocol::Message& First() const { return Next().message; }
  QueuedMessage TakeFirst();
  // Every waiting message: the request lane (requestCount() of them) in order, then the owed
  // lane: the replies and the rest bank by bank.
  const protocol::Message& at(std::size_t index) const;
  std::size_t requestCount() const { return requests_.size(); }
  // Drops every waiting message, and the ledger with them.
  void Clear();

  // The arming rule: when messages wait, asks the send link to arm its timer.
  void ApplyArmingRule() {
    if (!empty()) emit armingRequested();
  }

  // The ledger of owed messages: queued, on their way or waiting to go again, until settled.
  OwedMessages& owed() { return owed_; }
  const OwedMessages& owed() const { return owed_; }

  // The acknowledged rows whose update is not written yet: not built again meanwhile. Not
  // touched by Clear().
  AcknowledgedRows& acknowledged() { return acknowledged_; }
  const AcknowledgedRows& acknowledged() const { return acknowledged_; }

 signals:
  void armingRequested();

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

  std::deque<QueuedMessage> requests_;
  BankTurns replies_;
  BankTurns others_;
  bool lastWasOwed_ = true;  // requests go first
  OwedMessages owed_;
  AcknowledgedRows acknowledged_;
};

}  // namespace kovo
