/*
 * Holds waiting upstream messages in a request deque and two owed lanes, replies and others, each
 * a map of per-bank deques. Requeue picks the lane and the bank, TakeFirst alternates between
 * requests and the owed lanes through lastWasOwed_, and lastServed_ rotates each lane's banks in
 * key order.
 */
#include "server/core/send_queue.h"

#include <optional>
#include <stdexcept>

#include "server/protocol/message.h"

namespace kovo {
namespace {

// A reply answers the network's code with its third digit 1 (0200300 by 0210300).
bool IsReply(const protocol::Message& message) { return message.messageCode()[2] == '1'; }

std::string BankOf(const protocol::Message& message) { return message.firmId() + message.bankId(); }

}  // namespace

void SendQueue::BankTurns::Append(std::string bank, QueuedMessage message) {
  banks_[std::move(bank)].push_back(std::move(message));
  ++count_;
}

std::map<std::string, std::deque<QueuedMessage>>::const_iterator SendQueue::BankTurns::Turn()
    const {
  // With banks A, B and C and B served last, C comes next; after C, A comes again. Needs a bank
  // waiting, since an empty map has only end().
  const auto next = banks_.upper_bound(lastServed_);
  return next == banks_.end() ? banks_.begin() : next;
}

QueuedMessage SendQueue::BankTurns::TakeNext() {
  // find turns Turn()'s const_iterator into a mutable one for the same bank.
  const auto turn = banks_.find(Turn()->first);
  QueuedMessage message = std::move(turn->second.front());
  turn->second.pop_front();
  --count_;
  lastServed_ = turn->first;
  // Dropping the emptied bank keeps turns off empty deques; lastServed_ still places the next turn
  // after the key is gone.
  if (turn->second.empty()) banks_.erase(turn);
  return message;
}

const QueuedMessage& SendQueue::BankTurns::at(std::size_t index) const {
  for (const auto& [bank, messages] : banks_) {
    // Counts through the banks in key order, not turn order.
    if (index < messages.size()) return messages[index];
    index -= messages.size();
  }
  throw std::out_of_range("SendQueue: no owed message " + std::to_string(index));
}

void SendQueue::BankTurns::Clear() {
  banks_.clear();
  lastServed_.clear();
  count_ = 0;
}

void SendQueue::AppendRequest(const protocol::Message& message) { requests_.push_back({message}); }

bool SendQueue::AppendOwed(const protocol::Message& message) {
  const std::optional<OwedMessages::Id> id = owed_.Add(message);
  // A refused repeat queues nothing.
  if (id) Requeue({message, *id});
  return id.has_value();
}

const QueuedMessage& SendQueue::Next() const {
  if (!NextIsOwed()) return requests_.front();
  return replies_.empty() ? others_.Next() : replies_.Next();
}

QueuedMessage SendQueue::TakeFirst() {
  // After a start with R1 and R2 waiting and one owed O1, the order is R1, then O1, then R2, since
  // nothing owed waits any more.
  const bool fromOwed = NextIsOwed();
  // Only a choice between two waiting lanes turns.
  lastWasOwed_ = fromOwed;
  if (fromOwed) return TakeOwed();
  QueuedMessage message = std::move(requests_.front());
  requests_.pop_front();
  return message;
}

QueuedMessage SendQueue::TakeOwed() {
  // Others go only while no reply waits.
  return replies_.empty() ? others_.TakeNext() : replies_.TakeNext();
}

const protocol::Message& SendQueue::at(std::size_t index) const {
  if (index < requests_.size()) return requests_.at(index).message;
  index -= requests_.size();
  if (index < replies_.size()) return replies_.at(index).message;
  index -= replies_.size();
  return others_.at(index).message;
}

void SendQueue::Clear() {
  requests_.clear();
  replies_.Clear();
  others_.Clear();
  // Requests go first again, as at construction.
  lastWasOwed_ = true;
  owed_.Clear();
}

void SendQueue::Requeue(QueuedMessage message) {
  BankTurns& kind = IsReply(message.message) ? replies_ : others_;
  std::string bank = BankOf(message.message);
  kind.Append(std::move(bank), std::move(message));
}

}  // namespace kovo
