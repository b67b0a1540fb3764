#include "server/core/owed_messages.h"

#include <algorithm>

namespace kovo {

void OwedMessages::SetAnswering(std::uint64_t sequence, bool recovered) {
  answering_ = sequence;
  recovered_ = recovered;
  // The recovered messages are done once a message of this run is answered.
  if (sequence != 0 && !recovered) earlier_.clear();
}

std::optional<OwedMessages::Id> OwedMessages::Add(const protocol::Message& message) {
  // Its reply or re-request was kept before the crash, and goes from the send journal.
  if (recovered_) {
    // A kept one stands for the one recovered message that owed it.
    if (const auto earlier = earlier_.find(message.bytes()); earlier != earlier_.end()) {
      earlier_.erase(earlier);
      return std::nullopt;
    }
    if (IsOutstanding(message)) return std::nullopt;
  }
  const Id id = nextId_++;
  entries_.emplace(id, Entry{message, answering_, 0, false});
  unkept_.insert(id);
  CountOutstanding(message, +1);
  return id;
}

OwedMessages::Id OwedMessages::AddKept(const protocol::Message& message, std::uint64_t record) {
  const Id id = nextId_++;
  entries_.emplace(id, Entry{message, 0, record, false});
  CountOutstanding(message, +1);
  earlier_.insert(message.bytes());
  return id;
}

const OwedMessages::Entry* OwedMessages::Find(Id id) const {
  const auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : &found->second;
}

bool OwedMessages::IsOutstanding(const protocol::Message& message) const {
  return outstanding_.contains(message.bytes());
}

void OwedMessages::SetKept(Id id, std::uint64_t record) {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return;
  found->second.record = record;
  unkept_.erase(id);
}

void OwedMessages::Settle(Id id) {
  const auto found = entries_.find(id);
  if (found == entries_.end() || found->second.settled) return;
  found->second.settled = true;
  CountOutstanding(found->second.message, -1);
  // Nothing of it is in the send journal: nothing is left to mark.
  if (found->second.record == 0) Remove(found);
}

void OwedMessages::Forget(Id id) {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return;
  if (!found->second.settled) CountOutstanding(found->second.message, -1);
  Remove(found);
}

std::uint64_t OwedMessages::DoneThrough(std::uint64_t processed) const {
  std::uint64_t through = processed;
  for (const Id id : unkept_) {
    const std::uint64_t answers = entries_.at(id).answers;
    if (answers != 0) through = std::min(through, answers - 1);
  }
  return through;
}

void OwedMessages::Clear() {
  entries_.clear();
  unkept_.clear();
  outstanding_.clear();
  earlier_.clear();
  answering_ = 0;
  recovered_ = false;
}

void OwedMessages::Remove(std::map<Id, Entry>::iterator entry) {
  unkept_.erase(entry->first);
  entries_.erase(entry);
}

void OwedMessages::CountOutstanding(const protocol::Message& message, int change) {
  const auto found = outstanding_.try_emplace(message.bytes(), 0).first;
  found->second += change;
  if (found->second <= 0) outstanding_.erase(found);
}

}  // namespace kovo
