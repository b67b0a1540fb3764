#pragma once
// The send journal: what received messages owe the network (their replies, their re-requests)
// is kept here before those messages count as done in the receive journal, and stays until the
// network has acknowledged it. A crash, a kill or a shut-down leaves the rest in the file; the
// next start queues it again, once, before anything new is received. A message already
// acknowledged may go twice (its acknowledgement and a crash crossing); none goes missing.
//
// The file, <folder>/send.jnl, is a JournalFile: 'M' one owed message,
// 'S' that one settled, 'D' every owed message up to this record settled. Messages settle out of
// order (one the network did not acknowledge goes again later), so each settles with a mark of
// its own, and the 'D' mark follows the oldest one unsettled.
//
// Owed messages that cannot be kept (a full disk) still go, under provisional numbers; every
// later Keep writes them first, until they are kept or acknowledged.
//
// Main thread only. It installs the queue's settled rule for as long as it lives.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "server/links/journal_file.h"

namespace kovo {
class Log;
class SendQueue;
}  // namespace kovo

namespace kovo::links {

inline constexpr JournalName kSendJournalName{"send.jnl", "Send journal"};

class SendJournal {
 public:
  // An owed message is durable before the received message that owes it counts as done. Its
  // settle mark is not synced: one lost to a power cut only sends an acknowledged message again.
  static constexpr JournalSync kSync{.records = true, .marks = false};

  SendJournal(std::string folder, Log& log, SendQueue& queue, bool sync = true);
  ~SendJournal();
  SendJournal(const SendJournal&) = delete;
  SendJournal& operator=(const SendJournal&) = delete;

  // Start-up: opens the journal and puts what the network is still owed from today at the end
  // of the owed lane, with a log line that counts it; what an earlier day owed is given up, each
  // message logged whole. Throws std::runtime_error as JournalFile::Open.
  std::size_t Recover();

  // Around the processing of received messages: what is appended meanwhile is owed.
  void BeginBatch();
  void EndBatch();
  // Journals the owed messages not kept yet and those appended since the last call, in one
  // write and one sync. False when they could not be written (logged): they are sent all the
  // same, and the next call tries them again.
  bool Keep();

  // Owed messages kept and not yet acknowledged (queued or on their way): what the next start
  // queues.
  std::size_t outstanding() const { return outstanding_.size(); }

 private:
  void Settled(std::uint64_t record);

  JournalFile file_;
  Log& log_;
  SendQueue& queue_;
  std::set<std::uint64_t> outstanding_;
  // Owed messages not kept, by provisional number, and those kept later: provisional number to
  // record.
  std::map<std::uint64_t, std::string> unkept_;
  std::map<std::uint64_t, std::uint64_t> keptLater_;
  std::uint64_t nextProvisional_;
};

}  // namespace kovo::links
