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
  const OwedMessages::Entry* entry = owed.Find(id);
  if (entry == nullptr) return;
  const std::uint64_t record = entry->record;
  owed.Settle(id);
  const auto found = kept_.find(record);
  if (found == kept_.end()) return;
  const bool oldest = found == kept_.begin();
  kept_.erase(found);
  owed.Forget(id);
  // A mark not written is logged; the message then goes again after a restart.
  if (oldest) {
    static_cast<void>(
        file_.MarkDone(kept_.empty() ? file_.lastSequence() : kept_.begin()->first - 1));
  } else {
    static_cast<void>(file_.MarkSettled(record));
  }
}

void SendJournal::MarkReceivedDone() {
  if (answered_ == nullptr) return;
  const std::uint64_t through = queue_.owed().DoneThrough(processed_);
  if (through > answered_->doneSequence()) answered_->MarkDone(through);
}

}  // namespace kovo::links
