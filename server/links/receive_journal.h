#pragma once
// The receive journal: every message the receive link accepts is appended here and made durable
// before its reply ("1111" or "2222") goes out, and marked done once the batch has processed it.
// What a crash or a kill leaves behind (messages journaled and not done) is processed at the next
// start, before the links open; so no acknowledged message depends on memory alone.
//
// Its file is <folder>/receive.jnl, a JournalFile (the records, the damaged ones set aside, the
// rotation to receive.jnl.1). Main thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/links/journal_file.h"

namespace kovo::links {

inline constexpr JournalName kReceiveJournalName{"receive.jnl", "Receive journal"};

class ReceiveJournal {
 public:
  using Entry = JournalFile::Entry;

  // A message is durable before it is answered. Its done mark is not synced: one lost to a
  // power cut only makes the next start process those messages again, which their handlers
  // take as a repeat.
  static constexpr JournalSync kSync{.records = true, .marks = false};

  // `sync` false skips the fdatasync (tests and benchmarks of everything else only).
  ReceiveJournal(std::string folder, Log& log,
                 std::uint64_t maxBytes = JournalFile::kDefaultMaxBytes, bool sync = true)
      : file_(std::move(folder), kReceiveJournalName, log, sync ? kSync : kNoJournalSync,
              maxBytes) {}

  // Opens the journal and returns the messages not yet done, oldest first. Throws
  // std::runtime_error as JournalFile::Open.
  std::vector<Entry> Open() { return file_.Open(); }
  bool isOpen() const { return file_.isOpen(); }
  void Close() { file_.Close(); }

  // Appends one message, durable on return, and gives its sequence. Throws std::runtime_error when
  // it cannot (the journal then holds nothing of it, and the caller must not acknowledge it).
  std::uint64_t Append(const protocol::Message& message) { return AppendAll({message}); }
  // Appends several messages with one write and one sync (what one read brought); the sequence
  // of the first, the others following it. All or nothing, as Append.
  std::uint64_t AppendAll(const std::vector<protocol::Message>& messages) {
    return file_.AppendAll(messages);
  }
  // Marks every message up to `sequence` done; false when the mark could not be written
  // (logged). A later mark covers the messages of one that failed.
  bool MarkDone(std::uint64_t sequence) { return file_.MarkDone(sequence); }

  std::string path() const { return file_.path(); }
  // Sequence of the last message appended, and of the last marked done.
  std::uint64_t lastSequence() const { return file_.lastSequence(); }
  std::uint64_t doneSequence() const { return file_.doneSequence(); }

 private:
  JournalFile file_;
};

}  // namespace kovo::links
