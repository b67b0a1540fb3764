/*
 * Keeps received messages in an append-only file of checksummed 'M' message records and 'D' done
 * marks, and replays it to return those not yet done. Open must come first: it reads the whole
 * file, cuts it at the first bad record, and sets the descriptor, size and sequences that
 * AppendAll, MarkDone and RotateIfDue then advance. Every write goes through WriteRecord, which
 * keeps size_ equal to the file's end by cutting back whatever it could not write whole.
 */
#include "server/links/receive_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <stdexcept>

#include "server/core/log.h"

namespace kovo::links {
namespace {

constexpr char kMessageRecord = 'M';
constexpr char kDoneRecord = 'D';
constexpr std::size_t kSequenceBytes = 8;
constexpr std::size_t kCrcBytes = 4;
// With a 300-byte message this is 1 + 8 + 300 + 4 = 313 bytes; a done mark is 1 + 8 + 4 = 13.
constexpr std::size_t kMessageRecordBytes =
    1 + kSequenceBytes + protocol::Message::kSize + kCrcBytes;
constexpr std::size_t kDoneRecordBytes = 1 + kSequenceBytes + kCrcBytes;

std::uint32_t Crc32(std::string_view bytes) {
  // Built once, on the first call, and shared by every later call.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void AppendLittleEndian(std::string& out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t ReadLittleEndian(std::string_view in, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
  return value;
}

// The crc covers the type, sequence and payload already in `record` and is appended after them, so
// a reader checks all but the last four bytes against those four.
std::string Record(char type, std::uint64_t sequence, std::string_view payload) {
  std::string record(1, type);
  AppendLittleEndian(record, sequence, kSequenceBytes);
  record.append(payload);
  AppendLittleEndian(record, Crc32(record), kCrcBytes);
  return record;
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Makes renames in the folder durable; a folder that cannot be opened is skipped without any
// report.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ReceiveJournal::ReceiveJournal(std::string folder, Log& log, std::uint64_t maxBytes, bool sync,
                               const JournalFile& file)
    : folder_(std::move(folder)),
      fileName_(file.name),
      label_(file.label),
      log_(log),
      maxBytes_(maxBytes),
      sync_(sync) {}

ReceiveJournal::~ReceiveJournal() { Close(); }

void ReceiveJournal::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::vector<ReceiveJournal::Entry> ReceiveJournal::Open() {
  Close();
  std::error_code error;
  // An error here is not reported itself; the open below then throws if the folder is still
  // missing.
  std::filesystem::create_directories(folder_, error);
  const int fd = ::open(path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(SystemError(label_ + " " + path()));

  std::string content;
  std::array<char, 65536> chunk;
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::string reason = SystemError(label_ + " read");
      ::close(fd);
      throw std::runtime_error(reason);
    }
    if (got == 0) break;
    content.append(chunk.data(), static_cast<std::size_t>(got));
  }

  std::deque<Entry> pending;
  std::uint64_t last = 0;
  std::uint64_t done = 0;
  std::size_t offset = 0;
  // Example: M1 M2 M3 D2 gives pending {3}, last 3, done 2, since D2 pops every pending entry from
  // the front whose sequence is at most 2.
  while (offset < content.size()) {
    const std::string_view rest = std::string_view(content).substr(offset);
    const std::size_t bytes = rest[0] == kMessageRecord ? kMessageRecordBytes
                              : rest[0] == kDoneRecord  ? kDoneRecordBytes
                                                        : 0;
    // Reading stops at the first record with an unknown type, one cut short, or one whose crc
    // fails; that record and every byte after it, whole records included, are cut below.
    if (bytes == 0 || rest.size() < bytes ||
        Crc32(rest.substr(0, bytes - kCrcBytes)) !=
            ReadLittleEndian(rest.substr(bytes - kCrcBytes), kCrcBytes)) {
      break;
    }
    const std::uint64_t sequence = ReadLittleEndian(rest.substr(1), kSequenceBytes);
    if (rest[0] == kMessageRecord) {
      pending.push_back({sequence, *protocol::Message::fromBytes(
                                       rest.substr(1 + kSequenceBytes, protocol::Message::kSize))});
    } else {
      done = std::max(done, sequence);
      while (!pending.empty() && pending.front().sequence <= done) pending.pop_front();
    }
    // Done marks count as well, so a rotated file holding only its starting D mark resumes
    // numbering at that sequence.
    last = std::max(last, sequence);
    offset += bytes;
  }
  if (offset < content.size()) {
    log_.AddLog(label_ + " : damaged record ignored at byte " + std::to_string(offset) + " (" +
                std::to_string(content.size() - offset) + " bytes cut)");
    if (::ftruncate(fd, static_cast<off_t>(offset)) != 0) {
      const std::string reason = SystemError(label_ + " cut");
      ::close(fd);
      throw std::runtime_error(reason);
    }
  }
  ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
  fd_ = fd;
  size_ = offset;
  lastSequence_ = last;
  doneSequence_ = done;
  return {pending.begin(), pending.end()};
}

bool ReceiveJournal::WriteRecord(const std::string& record, bool sync) {
  std::size_t written = 0;
  while (written < record.size()) {
    const ssize_t n = ::write(fd_, record.data() + written, record.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // With sync set, success also needs fdatasync; only then does size_ move past the record.
  if (written == record.size() && (!sync || ::fdatasync(fd_) == 0)) {
    size_ += record.size();
    return true;
  }
  // Nothing half-written may stay in front of the next record.
  const int saved = errno;
  if (::ftruncate(fd_, static_cast<off_t>(size_)) == 0)
    ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
  // errno is restored so callers report the write or sync failure rather than the truncate's.
  errno = saved;
  return false;
}

std::uint64_t ReceiveJournal::Append(const protocol::Message& message) {
  return AppendAll({message});
}

std::uint64_t ReceiveJournal::AppendAll(const std::vector<protocol::Message>& messages) {
  if (fd_ < 0) throw std::runtime_error(label_ + " not open");
  // Example: lastSequence_ 7 and three messages write 8, 9 and 10 in one write and one sync, and
  // return 8. An empty list writes nothing, leaves lastSequence_ unchanged and returns
  // lastSequence_ + 1.
  const std::uint64_t first = lastSequence_ + 1;
  std::string records;
  records.reserve(messages.size() * kMessageRecordBytes);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    records += Record(kMessageRecord, first + i, messages[i].bytes());
  }
  if (!WriteRecord(records, sync_)) throw std::runtime_error(SystemError(label_ + " write"));
  lastSequence_ = first + messages.size() - 1;
  return first;
}

void ReceiveJournal::MarkDone(std::uint64_t sequence) {
  // A mark at or below the current done sequence is skipped, so done marks only move forward.
  if (fd_ < 0 || sequence <= doneSequence_) return;
  // Not synced: a mark lost to a power cut only makes the next start process those messages
  // again, which their handlers take as a repeat.
  if (!WriteRecord(Record(kDoneRecord, sequence, {}), false)) {
    log_.AddLog(label_ + " : done mark not written : " + std::to_string(sequence) + " : " +
                std::strerror(errno));
    return;
  }
  doneSequence_ = sequence;
  RotateIfDue();
}

void ReceiveJournal::RotateIfDue() {
  // Rotates only past maxBytes_ and only when every appended message is done, so the old file
  // holds nothing pending.
  if (size_ <= maxBytes_ || doneSequence_ != lastSequence_) return;
  const std::string fresh = path() + ".new";
  const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    log_.AddLog(label_ + " : not rotated : " + SystemError("open"));
    return;
  }
  // The new file starts from the last sequence, so numbering goes on across files.
  const std::string start = Record(kDoneRecord, doneSequence_, {});
  // The new file is durable before the current one moves to .1, replacing any earlier .1; if a
  // step fails, the new file is removed and the current one stays in use.
  if (::write(fd, start.data(), start.size()) != static_cast<ssize_t>(start.size()) ||
      ::fsync(fd) != 0 || ::rename(path().c_str(), (path() + ".1").c_str()) != 0) {
    log_.AddLog(label_ + " : not rotated : " + SystemError("write"));
    ::close(fd);
    ::unlink(fresh.c_str());
    return;
  }
  // If the new file cannot take the name, the old file is moved back from .1.
  if (::rename(fresh.c_str(), path().c_str()) != 0) {
    log_.AddLog(label_ + " : not rotated : " + SystemError("rename"));
    ::rename((path() + ".1").c_str(), path().c_str());
    ::close(fd);
    ::unlink(fresh.c_str());
    return;
  }
  SyncFolder(folder_);
  log_.AddLog(label_ + " rotated at " + std::to_string(size_) + " bytes, sequence " +
              std::to_string(doneSequence_));
  // Close releases the old descriptor, now the .1 file, and later appends go into the new file
  // after its done mark.
  Close();
  fd_ = fd;
  size_ = start.size();
  ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
}

}  // namespace kovo::links
