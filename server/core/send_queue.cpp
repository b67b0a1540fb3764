#include "server/core/send_queue.h"

#include <stdexcept>

#include "server/protocol/message.h"

namespace kovo {
namespace {

std::string Field(const std::string& message, const protocol::MessageField& field) {
  const auto offset = static_cast<std::size_t>(field.offset);
  return offset < message.size() ? message.substr(offset, static_cast<std::size_t>(field.width))
                                 : std::string();
}

// A reply answers the network's code with its third digit 1 (0200300 by 0210300).
bool IsReply(const std::string& message) {
  const std::string code = Field(message, protocol::header::kMessageCode);
  return code.size() > 2 && code[2] == '1';
}

std::string BankOf(const std::string& message) {
  return Field(message, protocol::header::kFirmId) + Field(message, protocol::header::kBankId);
}

}  // namespace

void SendQueue::BankTurns::Append(std::string bank, QueuedMessage message) {
  banks_[std::move(bank)].push_back(std::move(message));
  ++count_;
}

std::map<std::string, std::deque<QueuedMessage>>::const_iterator SendQueue::BankTurns::Turn()
    const {
  const auto next = banks_.upper_bound(lastServed_);
  return next == banks_.end() ? banks_.begin() : next;
}

QueuedMessage SendQueue::BankTurns::TakeNext() {
  const auto turn = banks_.find(Turn()->first);
  QueuedMessage message = std::move(turn->second.front());
  turn->second.pop_front();
  --count_;
  lastServed_ = turn->first;
  if (turn->second.empty()) banks_.erase(turn);
  return message;
}

const QueuedMessage& SendQueue::BankTurns::at(std::size_t index) const {
  for (const auto& [bank, messages] : banks_) {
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

void SendQueue::Append(std::string message) {
  if (owing_) {
    newOwed_.push_back({std::move(message), true});
  } else {
    requests_.push_back({std::move(message)});
  }
}

const QueuedMessage& SendQueue::Next() const {
  if (!NextIsOwed()) return requests_.front();
  if (!replies_.empty()) return replies_.Next();
  if (!others_.empty()) return others_.Next();
  return newOwed_.front();
}

QueuedMessage SendQueue::TakeFirst() {
  const bool fromOwed = NextIsOwed();
  // Only a choice between two waiting lanes turns.
  lastWasOwed_ = fromOwed;
  if (fromOwed) return TakeOwed();
  QueuedMessage message = std::move(requests_.front());
  requests_.pop_front();
  return message;
}

QueuedMessage SendQueue::TakeOwed() {
  if (!replies_.empty()) return replies_.TakeNext();
  if (!others_.empty()) return others_.TakeNext();
  QueuedMessage message = std::move(newOwed_.front());
  newOwed_.pop_front();
  return message;
}

const std::string& SendQueue::at(std::size_t index) const {
  if (index < requests_.size()) return requests_.at(index).bytes;
  index -= requests_.size();
  if (index < replies_.size()) return replies_.at(index).bytes;
  index -= replies_.size();
  if (index < others_.size()) return others_.at(index).bytes;
  return newOwed_.at(index - others_.size()).bytes;
}

void SendQueue::Clear() {
  requests_.clear();
  replies_.Clear();
  others_.Clear();
  newOwed_.clear();
  lastWasOwed_ = true;
}

std::vector<std::string> SendQueue::NewOwed() const {
  std::vector<std::string> messages;
  messages.reserve(newOwed_.size());
  for (const QueuedMessage& message : newOwed_) messages.push_back(message.bytes);
  return messages;
}

void SendQueue::NumberNewOwed(std::uint64_t first) {
  for (QueuedMessage& message : newOwed_) {
    if (first != 0) message.record = first++;
    PutOwed(std::move(message));
  }
  newOwed_.clear();
}

void SendQueue::AppendOwed(QueuedMessage message) {
  message.owed = true;
  PutOwed(std::move(message));
}

void SendQueue::PutOwed(QueuedMessage message) {
  BankTurns& kind = IsReply(message.bytes) ? replies_ : others_;
  std::string bank = BankOf(message.bytes);
  kind.Append(std::move(bank), std::move(message));
}

}  // namespace kovo
