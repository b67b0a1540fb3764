#pragma once
// The send journal: what received messages owe the network (their replies, their re-requests)
// is kept here before those messages count as done in the receive journal, and stays until the
// network has acknowledged it. A crash, a kill or a shut-down leaves the rest in the file; the
// next start queues it again, once, before anything new is received. A message already
// acknowledged may go twice (its acknowledgement and a crash crossing); none goes missing.
//
// The file, <folder>/send.jnl, is a JournalFile: 'M' one owed message, 'S' that one settled,
// 'D' every owed message up to this record settled. Messages settle out of order (one the
// network did not acknowledge goes again later), so each settles with a mark of its own, and the
// 'D' mark follows the oldest one unsettled.
//
// The owed messages themselves are the queue's ledger (SendQueue::owed()): this journal writes
// those not kept yet, marks those the send link settles, and tells the receive journal which
// received messages are done. Owed messages that cannot be kept (a full disk) still go; every
// later Keep writes them first, until they are kept or acknowledged, and the received messages
// that owe them are marked done once none of them is left unkept. A settle mark that cannot be
// written is tried again with the next write; until it is written its message counts as
// outstanding, as the next start would queue it.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "server/core/owed_messages.h"
#include "server/links/journal_file.h"

namespace kovo {
class Log;
class SendQueue;
}  // namespace kovo

namespace kovo::links {

class ReceiveJournal;

inline constexpr JournalName kSendJournalName{"send.jnl", "Send journal"};

class SendJournal {
 public:
  // An owed message is durable before the received message that owes it counts as done. Its
  // settle mark is not synced: one lost to a power cut only sends an acknowledged message again.
  static constexpr JournalSync kSync{.records = true, .marks = false};

  // `answered`: where the received messages that owe what is kept here are marked done; nullptr
  // for none. Not owned. `sync` false skips the fdatasync (tests only).
  SendJournal(std::string folder, Log& log, SendQueue& queue, ReceiveJournal* answered = nullptr,
              bool sync = true);
  SendJournal(const SendJournal&) = delete;
  SendJournal& operator=(const SendJournal&) = delete;

  // Start-up: opens the journal and puts what the network is still owed from today at the end
  // of the owed lane, with a log line that counts it; what an earlier day owed is given up, each
  // message logged whole. Throws std::runtime_error as JournalFile::Open.
  std::size_t Recover();

  // Received message `sequence` is being processed (0: none): what is owed meanwhile answers it.
  // `recovered`: it is processed again after a restart; what it owes that is still outstanding
  // (kept here before the restart) is not queued a second time.
  void Answering(std::uint64_t sequence, bool recovered);
  // Received message `sequence` is processed: keeps what it owed, and marks it done in the
  // receive journal once nothing owed by it or by a message before it waits to be kept.
  void Processed(std::uint64_t sequence);
  // Journals the owed messages not kept yet, in one write and one sync. False when they could
  // not be written (logged): they are sent all the same, and the next call tries them again.
  bool Keep();
  // The network acknowledged owed message `id`, or the send link gave it up.
  void Settled(OwedMessages::Id id);
  // Shut-down: writes what earlier writes could not (owed messages, settle marks, the received
  // messages' done marks), now that there may be room.
  void Flush();

  // Owed messages kept whose settle mark is not written (queued, on their way, or acknowledged
  // while the mark could not be written): what the next start queues.
  std::size_t outstanding() const { return kept_.size(); }

 private:
  // Writes the settle marks of the kept messages that are settled; stops at the first that
  // cannot be written.
  void WriteMarks();
  void MarkReceivedDone();

  JournalFile file_;
  Log& log_;
  SendQueue& queue_;
  ReceiveJournal* answered_;
  // Kept entries by record, until their settle marks are written.
  std::map<std::uint64_t, OwedMessages::Id> kept_;
  // The records of kept_ settled whose mark is not written yet.
  std::set<std::uint64_t> unmarked_;
  std::uint64_t processed_ = 0;  // the last received message processed
};

}  // namespace kovo::links
