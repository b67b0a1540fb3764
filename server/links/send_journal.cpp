#include "server/links/send_journal.h"

#include <exception>
#include <vector>

#include "platform/clock.h"
#include "server/core/log.h"
#include "server/core/send_queue.h"

namespace kovo::links {
namespace {

// Numbers of owed messages not kept in the file, above every record the file can give.
constexpr std::uint64_t kProvisional = std::uint64_t{1} << 63;

// The message as the send link writes it: its first 300 bytes, NUL-filled.
protocol::Message AsSent(std::string bytes) {
  bytes.resize(protocol::Message::kSize, '\0');
  return *protocol::Message::fromBytes(bytes);
}

}  // namespace

SendJournal::SendJournal(std::string folder, Log& log, SendQueue& queue, bool sync)
    : file_(std::move(folder), kSendJournalName, log, sync ? kSync : kNoJournalSync),
      log_(log),
      queue_(queue),
      nextProvisional_(kProvisional) {
  queue_.SetSettledRule([this](std::uint64_t record) { Settled(record); });
}

SendJournal::~SendJournal() {
  queue_.SetSettledRule(nullptr);
  queue_.SetOwing(false);
}

std::size_t SendJournal::Recover() {
  const std::vector<JournalFile::Entry> owed = file_.Open();
  for (const JournalFile::Entry& entry : owed) outstanding_.insert(entry.sequence);
  const std::string today = todayText();
  std::size_t queued = 0;
  for (const JournalFile::Entry& entry : owed) {
    // The network takes no reply or re-request of a day gone by.
    if (entry.message.sendDate() < today) {
      log_.AddLog("Send journal : owed message of an earlier day given up : " +
                  entry.message.bytes());
      Settled(entry.sequence);
      continue;
    }
    queue_.AppendOwed({entry.message.bytes(), true, entry.sequence});
    ++queued;
  }
  if (queued > 0) {
    log_.AddLog("Send journal : " + std::to_string(queued) +
                " message(s) owed to the network before, queued again");
  }
  return queued;
}

void SendJournal::BeginBatch() { queue_.SetOwing(true); }

void SendJournal::EndBatch() {
  Keep();
  queue_.SetOwing(false);
}

bool SendJournal::Keep() {
  std::vector<std::string> fresh = queue_.NewOwed();
  if (fresh.empty() && unkept_.empty()) return true;
  // Those not kept before go first, in the order they were owed.
  std::vector<protocol::Message> messages;
  messages.reserve(unkept_.size() + fresh.size());
  for (const auto& [number, bytes] : unkept_) messages.push_back(AsSent(bytes));
  for (const std::string& bytes : fresh) messages.push_back(AsSent(bytes));
  std::string failure;
  try {
    std::uint64_t record = file_.AppendAll(messages);
    for (const auto& [number, bytes] : unkept_) {
      keptLater_.emplace(number, record);
      outstanding_.insert(record++);
    }
    unkept_.clear();
    queue_.NumberNewOwed(record);
    for (std::size_t i = 0; i < fresh.size(); ++i) outstanding_.insert(record++);
    return true;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  queue_.NumberNewOwed(nextProvisional_);
  for (std::string& bytes : fresh) unkept_.emplace(nextProvisional_++, std::move(bytes));
  log_.AddLog("Send journal : " + std::to_string(unkept_.size()) +
              " owed message(s) not kept, their received messages stay in the receive journal : " +
              failure);
  return false;
}

void SendJournal::Settled(std::uint64_t record) {
  if (record >= kProvisional) {
    const auto kept = keptLater_.find(record);
    if (kept == keptLater_.end()) {
      // Acknowledged before it could be kept: nothing is owed for it any more.
      unkept_.erase(record);
      return;
    }
    record = kept->second;
    keptLater_.erase(kept);
  }
  const auto found = outstanding_.find(record);
  if (found == outstanding_.end()) return;
  const bool oldest = found == outstanding_.begin();
  outstanding_.erase(found);
  // A mark not written is logged; the message then goes again after a restart.
  if (oldest) {
    static_cast<void>(
        file_.MarkDone(outstanding_.empty() ? file_.lastSequence() : *outstanding_.begin() - 1));
  } else {
    static_cast<void>(file_.MarkSettled(record));
  }
}

}  // namespace kovo::links
