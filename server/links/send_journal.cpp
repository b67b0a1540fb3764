#include "server/links/send_journal.h"

#include <exception>
#include <vector>

#include "server/core/log.h"
#include "server/core/send_queue.h"

namespace kovo::links {

SendJournal::SendJournal(std::string folder, Log& log, SendQueue& queue, bool sync)
    : file_(std::move(folder), log, ReceiveJournal::kDefaultMaxBytes, sync, kSendJournalFile),
      log_(log),
      queue_(queue) {
  queue_.SetSettledRule([this](std::uint64_t record) { Settled(record); });
}

SendJournal::~SendJournal() {
  queue_.SetSettledRule(nullptr);
  queue_.SetOwing(false);
}

std::size_t SendJournal::Recover() {
  const std::vector<ReceiveJournal::Entry> owed = file_.Open();
  for (const ReceiveJournal::Entry& entry : owed) {
    queue_.AppendOwed({entry.message.bytes(), true, entry.sequence});
    outstanding_.insert(entry.sequence);
  }
  if (!owed.empty()) {
    log_.AddLog("Send journal : " + std::to_string(owed.size()) +
                " message(s) owed to the network before, queued again");
  }
  return owed.size();
}

void SendJournal::BeginBatch() { queue_.SetOwing(true); }

void SendJournal::EndBatch() {
  Keep();
  queue_.SetOwing(false);
}

bool SendJournal::Keep() {
  const std::vector<std::string> owed = queue_.NewOwed();
  if (owed.empty()) return true;
  std::vector<protocol::Message> messages;
  messages.reserve(owed.size());
  for (const std::string& bytes : owed) {
    // Builders queue nothing but whole messages.
    if (const auto message = protocol::Message::fromBytes(bytes)) messages.push_back(*message);
  }
  if (messages.size() != owed.size() || !file_.isOpen()) {
    queue_.NumberNewOwed(0);
    log_.AddLog("Send journal : " + std::to_string(owed.size()) +
                " owed message(s) not kept : not open or not whole messages");
    return false;
  }
  try {
    const std::uint64_t first = file_.AppendAll(messages);
    queue_.NumberNewOwed(first);
    for (std::uint64_t record = first; record < first + messages.size(); ++record) {
      outstanding_.insert(record);
    }
    return true;
  } catch (const std::exception& error) {
    queue_.NumberNewOwed(0);
    log_.AddLog(
        "Send journal : " + std::to_string(owed.size()) +
        " owed message(s) not kept, their received messages stay in the receive journal : " +
        error.what());
    return false;
  }
}

void SendJournal::Settled(std::uint64_t record) {
  const auto found = outstanding_.find(record);
  if (found == outstanding_.end()) return;
  const bool oldest = found == outstanding_.begin();
  outstanding_.erase(found);
  if (oldest) {
    file_.MarkDone(outstanding_.empty() ? file_.lastSequence() : *outstanding_.begin() - 1);
  } else {
    file_.MarkSettled(record);
  }
}

}  // namespace kovo::links
