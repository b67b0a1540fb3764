#pragma once
// The receive journal. Every message the receive link accepts is appended here and made durable
// before its reply ("1111" or "2222") goes out, and marked done once the batch has processed it.
// What a crash or a kill leaves behind (messages journaled and not done) is processed at the next
// start, before the links open; so no acknowledged message depends on memory alone.
//
// The file, <folder>/receive.jnl, is a sequence of records, numbers little-endian:
//   'M' sequence (8) message (300) crc32 (4)   a received message
//   'D' sequence (8) crc32 (4)                 every message up to this sequence is done
//   'S' sequence (8) crc32 (4)                 this one message is done (out of order)
// The crc covers the type, the sequence and the payload. Every message was answered once its
// record was durable, so a damaged record is never simply dropped: bytes whose check fails are
// set aside whole in <folder>/receive.jnl.damaged, named in the log (with the message, when they
// have a message record's size), and reading goes on with the next whole record; the journal is
// then written again without them. Only a record cut short at the end of the file (a crash in
// the middle of its write, before any reply) is cut off, with a log line.
//
// Past `maxBytes` the journal rotates once everything in it is done: the file is kept as
// receive.jnl.1 (replacing an older one) and a new one starts, holding the last sequence.
//
// Main thread only. Durability costs one fdatasync per append, however many messages it holds
// (bench/receive_journal_bench).

#include <cstdint>
#include <string>
#include <vector>

#include "server/protocol/message.h"

namespace kovo {
class Log;
}

namespace kovo::links {

// The file a journal keeps in its folder, and the name its log lines give it. The same records
// serve the messages the network is owed (SendJournal).
struct JournalFile {
  const char* name;
  const char* label;
};
inline constexpr JournalFile kReceiveJournalFile{"receive.jnl", "Receive journal"};

class ReceiveJournal {
 public:
  struct Entry {
    std::uint64_t sequence;
    protocol::Message message;
  };

  static constexpr std::uint64_t kDefaultMaxBytes = 64ull * 1024 * 1024;

  // `sync` false skips the fdatasync (tests and benchmarks of everything else only).
  ReceiveJournal(std::string folder, Log& log, std::uint64_t maxBytes = kDefaultMaxBytes,
                 bool sync = true, const JournalFile& file = kReceiveJournalFile);
  ~ReceiveJournal();
  ReceiveJournal(const ReceiveJournal&) = delete;
  ReceiveJournal& operator=(const ReceiveJournal&) = delete;

  // Opens the journal, creating the folder and the file when missing, and returns the messages
  // not yet done, oldest first. Throws std::runtime_error when the file cannot be opened, read,
  // or written again without its damaged records.
  std::vector<Entry> Open();
  bool isOpen() const { return fd_ >= 0; }
  void Close();

  // Appends one message, durable on return, and gives its sequence. Throws std::runtime_error when
  // it cannot (the journal then holds nothing of it, and the caller must not acknowledge it).
  std::uint64_t Append(const protocol::Message& message);
  // Appends several messages with one write and one sync (what one read brought); the sequence
  // of the first, the others following it. All or nothing, as Append.
  std::uint64_t AppendAll(const std::vector<protocol::Message>& messages);
  // Marks every message up to `sequence` done. A failure is logged: those messages are then
  // processed again at the next start, which their handlers take as a repeat.
  void MarkDone(std::uint64_t sequence);
  // Marks message `sequence` alone done, as MarkDone (not synced either).
  void MarkSettled(std::uint64_t sequence);

  std::string path() const { return folder_ + "/" + fileName_; }
  // Sequence of the last message appended, and of the last marked done.
  std::uint64_t lastSequence() const { return lastSequence_; }
  std::uint64_t doneSequence() const { return doneSequence_; }

 private:
  // Writes one record at the end; false (file cut back) when it could not be written whole.
  bool WriteRecord(const std::string& record, bool sync);
  // Writes a done or settled mark, logging a failure.
  bool WriteMark(char type, std::uint64_t sequence);
  // Keeps `bytes` whole in the file of damaged records, synced.
  void SetAside(const std::string& bytes);
  // Replaces the file by `records`, synced, and opens it.
  void Rewrite(const std::string& records);
  void RotateIfDue();

  std::string folder_;
  std::string fileName_;
  std::string label_;
  Log& log_;
  std::uint64_t maxBytes_;
  bool sync_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t lastSequence_ = 0;
  std::uint64_t doneSequence_ = 0;
};

}  // namespace kovo::links
