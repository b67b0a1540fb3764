#pragma once
// A journal file: 300-byte messages appended and made durable, and marks that say which of them
// are done, read back at the next start. The receive journal (ReceiveJournal) and the send
// journal (SendJournal) are its two users, each with a file of its own.
//
// The file, <folder>/<name>, is a sequence of records, numbers little-endian:
//   'M' sequence (8) message (300) crc32 (4)   a message
//   'D' sequence (8) crc32 (4)                 every message up to this sequence is done
//   'S' sequence (8) crc32 (4)                 this one message is done (out of order)
// The crc (zlib's crc32) covers the type, the sequence and the payload. A message may have been
// answered or sent once its record was durable, so a damaged record is never simply dropped:
// bytes whose check fails, a last record cut short among them, a done mark beyond every message
// read, and a leading done mark at or above a message record after it (only rotation writes a
// leading mark, and every later message is above it) are set aside whole in
// <folder>/<name>.damaged and named in the log with the number of records they span and every
// message still in them; reading goes on with the next whole record, and the file is then
// written again without them. A message record whose check holds once its kind byte is taken as
// 'M' is whole: named as kept, it counts as the record it was, and the file written again holds
// it as it was written. Bytes a stop left both set aside and in the file are not set aside again.
//
// Past `maxBytes` the file rotates once everything in it is done: it is kept as <name>.1
// (replacing an older one) and a new one starts, holding the last sequence.
//
// Main thread only. Durability costs one fdatasync per append, however many messages it holds
// (bench/receive_journal_bench).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/protocol/message.h"

namespace kovo {
class Log;
}

namespace kovo::links {

// The file a journal keeps in its folder, and the name its log lines give it.
struct JournalName {
  const char* file;
  const char* label;
};

// What a journal makes durable before a write returns (fdatasync): each user sets its own.
struct JournalSync {
  bool records;  // message records
  bool marks;    // done and settled marks
};
// No sync at all: tests and benchmarks of everything else only.
inline constexpr JournalSync kNoJournalSync{false, false};

class JournalFile {
 public:
  struct Entry {
    std::uint64_t sequence;
    protocol::Message message;
  };

  static constexpr std::uint64_t kDefaultMaxBytes = 64ull * 1024 * 1024;

  JournalFile(std::string folder, const JournalName& name, Log& log, JournalSync sync,
              std::uint64_t maxBytes = kDefaultMaxBytes);
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // Opens the file, creating the folder and the file when missing, and returns the messages
  // not yet done, oldest first. Throws std::runtime_error when the file cannot be opened, is not
  // a regular file, cannot be read, or cannot be written again without its damaged records (also
  // when <name>.damaged or <name>.new is there and not a regular file).
  std::vector<Entry> Open();
  bool isOpen() const { return fd_ >= 0; }
  void Close();

  // Appends several messages with one write and one sync; the sequence of the first, the
  // others following it. Throws std::runtime_error when it cannot (the file then holds nothing
  // of them).
  std::uint64_t AppendAll(const std::vector<protocol::Message>& messages);
  // Marks every message up to `sequence` done. True when the mark is in the file (also when an
  // earlier one covers it); false, logged, when it could not be written.
  [[nodiscard]] bool MarkDone(std::uint64_t sequence);
  // Marks message `sequence` alone done, as MarkDone.
  [[nodiscard]] bool MarkSettled(std::uint64_t sequence);

  std::string path() const { return folder_ + "/" + fileName_; }
  // Sequence of the last message appended, and of the last marked done.
  std::uint64_t lastSequence() const { return lastSequence_; }
  std::uint64_t doneSequence() const { return doneSequence_; }

 private:
  // Writes one record at the end; false (file cut back) when it could not be written whole.
  bool WriteRecord(const std::string& record, bool sync);
  // Writes a done or settled mark, logging a failure.
  bool WriteMark(char type, std::uint64_t sequence);
  // Opens `file` of this journal (flags beside read and write). When it cannot, or `file` is not
  // a regular file (which it never waits for), closes the journal and throws std::runtime_error
  // with the label and the file.
  int OpenRegularFile(const std::string& file, int flags);
  // The whole file, from where it is open; closes it and throws std::runtime_error when it
  // cannot be read.
  std::string ReadWhole();
  // What the file's bytes hold: the messages not done, the sequences, what is set aside.
  struct Reading;
  Reading ReadRecords(std::string_view content, bool leadingMarkDamaged) const;
  // The log lines that name the damaged bytes of `content` from `from` to `end`: their place, size
  // and number of records, and every message still in them. Returns where the messages whole but
  // for their kind byte start.
  std::vector<std::size_t> DamagedLines(std::string_view content, std::size_t from, std::size_t end,
                                        std::vector<std::string>& lines) const;
  // Whether the file of damaged records ends with `bytes`: they were set aside before.
  bool EndsTheDamagedFile(const std::string& bytes) const;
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
  JournalSync sync_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t lastSequence_ = 0;
  std::uint64_t doneSequence_ = 0;
};

}  // namespace kovo::links
