#include "server/core/send_queue.h"

#include <algorithm>

namespace kovo {

void SendQueue::Append(std::string message) {
  if (owing_) {
    owed_.push_back({std::move(message), true});
    ++newOwed_;
  } else {
    requests_.push_back({std::move(message)});
  }
}

QueuedMessage SendQueue::TakeFirst() {
  const bool fromOwed = NextIsOwed();
  std::deque<QueuedMessage>& lane = fromOwed ? owed_ : requests_;
  QueuedMessage message = std::move(lane.front());
  lane.pop_front();
  if (fromOwed) newOwed_ = std::min(newOwed_, owed_.size());
  // Only a choice between two waiting lanes turns.
  lastWasOwed_ = fromOwed;
  return message;
}

const std::string& SendQueue::at(std::size_t index) const {
  return index < requests_.size() ? requests_.at(index).bytes
                                  : owed_.at(index - requests_.size()).bytes;
}

void SendQueue::Clear() {
  requests_.clear();
  owed_.clear();
  newOwed_ = 0;
  lastWasOwed_ = true;
}

std::vector<std::string> SendQueue::NewOwed() const {
  std::vector<std::string> messages;
  messages.reserve(newOwed_);
  for (auto it = owed_.end() - static_cast<std::ptrdiff_t>(newOwed_); it != owed_.end(); ++it) {
    messages.push_back(it->bytes);
  }
  return messages;
}

void SendQueue::NumberNewOwed(std::uint64_t first) {
  if (first != 0) {
    for (auto it = owed_.end() - static_cast<std::ptrdiff_t>(newOwed_); it != owed_.end(); ++it) {
      it->record = first++;
    }
  }
  newOwed_ = 0;
}

void SendQueue::AppendOwed(QueuedMessage message) {
  message.owed = true;
  // Ahead of any not yet journaled, which NewOwed finds at the end.
  owed_.insert(owed_.end() - static_cast<std::ptrdiff_t>(newOwed_), std::move(message));
}

}  // namespace kovo
