#include "server/links/send_journal.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/clock.h"
#include "server/core/log.h"
#include "server/core/send_queue.h"
#include "server/links/receive_journal.h"

namespace kovo::links {

SendJournal::SendJournal(std::string folder, Log& log, SendQueue& queue, ReceiveJournal* answered,
                         bool sync)
    : file_(std::move(folder), kSendJournalName, log, sync ? kSync : kNoJournalSync),
      log_(log),
      queue_(queue),
      answered_(answered) {}

std::size_t SendJournal::Recover() {
  const std::vector<JournalFile::Entry> owed = file_.Open();
  std::vector<OwedMessages::Id> ids;
  ids.reserve(owed.size());
  for (const JournalFile::Entry& entry : owed) {
    ids.push_back(queue_.owed().AddKept(entry.message, entry.sequence));
    kept_.emplace(entry.sequence, ids.back());
  }
  const std::string today = todayText();
  std::size_t queued = 0;
  for (std::size_t i = 0; i < owed.size(); ++i) {
    const protocol::Message& message = owed[i].message;
    // The network takes no reply or re-request of a day gone by.
    if (message.sendDate() < today) {
      log_.AddLog("Send journal : owed message of an earlier day given up : " + message.bytes());
      Settled(ids[i]);
      continue;
    }
    queue_.Requeue({message, ids[i]});
    ++queued;
  }
  if (queued > 0) {
    log_.AddLog("Send journal : " + std::to_string(queued) +
                " message(s) owed to the network before, queued again");
  }
  return queued;
}

void SendJournal::Answering(std::uint64_t sequence, bool recovered) {
  queue_.owed().SetAnswering(sequence, recovered);
}

void SendJournal::Processed(std::uint64_t sequence) {
  Keep();
  processed_ = std::max(processed_, sequence);
  MarkReceivedDone();
}

bool SendJournal::Keep() {
  WriteMarks();
  OwedMessages& owed = queue_.owed();
  const std::vector<OwedMessages::Id> unkept = owed.Unkept();
  if (unkept.empty()) return true;
  // Those not kept before go first, in the order they were owed.
  std::vector<protocol::Message> messages;
  messages.reserve(unkept.size());
  for (const OwedMessages::Id id : unkept) messages.push_back(owed.Find(id)->message);
  try {
    std::uint64_t record = file_.AppendAll(messages);
    for (const OwedMessages::Id id : unkept) {
      owed.SetKept(id, record);
      kept_.emplace(record++, id);
    }
    return true;
  } catch (const std::exception& error) {
    log_.AddLog(
        "Send journal : " + std::to_string(unkept.size()) +
        " owed message(s) not kept, their received messages stay in the receive journal : " +
        error.what());
  }
  return false;
}

void SendJournal::Settled(OwedMessages::Id id) {
  OwedMessages& owed = queue_.owed();
  if (const OwedMessages::Entry* entry = owed.Find(id);
      entry != nullptr && entry->record != 0 && !entry->settled) {
    unmarked_.insert(entry->record);
  }
  // One never kept is forgotten at once: the messages that owed it may be done now.
  owed.Settle(id);
  WriteMarks();
  MarkReceivedDone();
}

void SendJournal::Flush() {
  Keep();
  MarkReceivedDone();
}

void SendJournal::WriteMarks() {
  if (unmarked_.empty()) return;
  OwedMessages& owed = queue_.owed();
  const auto forget = [&](std::map<std::uint64_t, OwedMessages::Id>::iterator kept) {
    owed.Forget(kept->second);
    unmarked_.erase(kept->first);
    return kept_.erase(kept);
  };
  // The oldest kept ones settled: one done mark covers them and those marked on their own before.
  const auto kept =
      std::mismatch(unmarked_.begin(), unmarked_.end(), kept_.begin(), kept_.end(),
                    [](std::uint64_t record, const auto& entry) { return record == entry.first; })
          .second;
  if (kept != kept_.begin()) {
    // A mark not written is logged, and tried again with the next write.
    if (!file_.MarkDone(kept == kept_.end() ? file_.lastSequence() : kept->first - 1)) return;
    for (auto oldest = kept_.begin(); oldest != kept;) oldest = forget(oldest);
  }
  // Any other settled one, out of order, gets a mark of its own.
  while (!unmarked_.empty()) {
    const std::uint64_t record = *unmarked_.begin();
    if (!file_.MarkSettled(record)) return;
    forget(kept_.find(record));
  }
}

void SendJournal::MarkReceivedDone() {
  if (answered_ == nullptr) return;
  const std::uint64_t through = queue_.owed().DoneThrough(processed_);
  if (through > answered_->doneSequence()) answered_->MarkDone(through);
}

}  // namespace kovo::links
