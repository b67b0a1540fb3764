#pragma once
// OwedMessages: the ledger of what received messages owe the network (their replies, their
// re-requests). Each owed message gets a stable id when it is made, and one entry: its bytes,
// the received message it answers, its record in the send journal once kept, and whether it is
// settled (acknowledged, or given up). An unkept entry goes as soon as it is settled; a kept one
// stays until its settle mark is written (the send journal forgets it then), so the journal's
// count of what a start would queue again holds it until then.
//
// Whether a message is already outstanding (made and not settled: queued, on its way or waiting
// to go again) and whether a received message may count as done (nothing owed by it or before
// it waits to be kept) are look-ups here. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/protocol/message.h"

namespace kovo {

class OwedMessages {
 public:
  using Id = std::uint64_t;

  struct Entry {
    protocol::Message message;
    std::uint64_t answers = 0;  // the receive-journal sequence of the message it answers; 0: none
    std::uint64_t record = 0;   // its record in the send journal; 0: not kept
    bool settled = false;
  };

  // What is owed from now on answers received message `sequence` (0: none). `recovered`: that
  // message is processed again after a restart, and may owe again what it owed the first time.
  void SetAnswering(std::uint64_t sequence, bool recovered);

  // A new owed message's entry. Nullopt, and no entry, when a recovered message owes again one
  // that an earlier run kept (still outstanding, or settled since this run began: acknowledged
  // while the recovered message waited for the database): the network gets that one once.
  std::optional<Id> Add(const protocol::Message& message);
  // The entry of a message kept in the send journal as `record` by an earlier run.
  Id AddKept(const protocol::Message& message, std::uint64_t record);

  // The entry of `id`; nullptr when there is none (settled and forgotten, or cleared).
  const Entry* Find(Id id) const;
  bool IsOutstanding(const protocol::Message& message) const;

  // Entries not kept and not settled, oldest first.
  std::vector<Id> Unkept() const { return {unkept_.begin(), unkept_.end()}; }
  void SetKept(Id id, std::uint64_t record);
  // Acknowledged or given up: an unkept entry is forgotten at once, a kept one stays until
  // Forget (its settle mark written).
  void Settle(Id id);
  void Forget(Id id);

  // The last received message up to `processed` that may count as done: every one before the
  // oldest that owes an unkept message.
  std::uint64_t DoneThrough(std::uint64_t processed) const;

  std::size_t size() const { return entries_.size(); }
  void Clear();

 private:
  void Remove(std::map<Id, Entry>::iterator entry);
  void CountOutstanding(const protocol::Message& message, int change);

  std::map<Id, Entry> entries_;
  std::set<Id> unkept_;
  // Unsettled entries by their bytes.
  std::unordered_map<std::string, int> outstanding_;
  // The bytes of the entries an earlier run kept, for as long as recovered messages are
  // processed.
  std::unordered_set<std::string> earlier_;
  Id nextId_ = 1;
  std::uint64_t answering_ = 0;
  bool recovered_ = false;
};

}  // namespace kovo
