#include "server/links/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "server/core/log.h"

namespace kovo::links {
namespace {

constexpr char kMessageRecord = 'M';
constexpr char kDoneRecord = 'D';
constexpr char kSettledRecord = 'S';
constexpr std::size_t kSequenceBytes = 8;
constexpr std::size_t kCrcBytes = 4;
constexpr std::size_t kMessageRecordBytes =
    1 + kSequenceBytes + protocol::Message::kSize + kCrcBytes;
constexpr std::size_t kMarkRecordBytes = 1 + kSequenceBytes + kCrcBytes;

std::uint32_t Crc32(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      ::crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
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

std::string Record(char type, std::uint64_t sequence, std::string_view payload) {
  std::string record(1, type);
  AppendLittleEndian(record, sequence, kSequenceBytes);
  record.append(payload);
  AppendLittleEndian(record, Crc32(record), kCrcBytes);
  return record;
}

// The size of a record of kind `type`; 0 for no kind.
std::size_t RecordBytes(char type) {
  switch (type) {
    case kMessageRecord:
      return kMessageRecordBytes;
    case kDoneRecord:
    case kSettledRecord:
      return kMarkRecordBytes;
    default:
      return 0;
  }
}

// The size of the whole record at the start of `rest` whose check holds; 0 when none starts there.
std::size_t WholeRecord(std::string_view rest) {
  if (rest.empty()) return 0;
  const std::size_t bytes = RecordBytes(rest[0]);
  if (bytes == 0 || rest.size() < bytes) return 0;
  const bool sound = Crc32(rest.substr(0, bytes - kCrcBytes)) ==
                     ReadLittleEndian(rest.substr(bytes - kCrcBytes), kCrcBytes);
  return sound ? bytes : 0;
}

// Where the first whole record after the damaged bytes at `from` starts: where the record there
// would have ended by its kind, else where a record of any kind would have, else at any byte;
// npos when no whole record follows.
std::size_t NextWholeRecord(std::string_view content, std::size_t from) {
  const std::size_t byKind = RecordBytes(content[from]);
  for (std::size_t bytes : {byKind, kMessageRecordBytes, kMarkRecordBytes}) {
    if (bytes != 0 && from + bytes < content.size() && WholeRecord(content.substr(from + bytes)))
      return from + bytes;
  }
  for (std::size_t at = from + 1; at < content.size(); ++at) {
    if (WholeRecord(content.substr(at)) != 0) return at;
  }
  return std::string_view::npos;
}

// The message record of `window` (a message record's size) with its kind byte taken as a
// message's.
std::string AsMessageRecord(std::string_view window) {
  std::string record(window);
  record[0] = kMessageRecord;
  return record;
}

// CRC-32 is linear in its bytes: the check of a window one byte further on follows from the
// last one's by taking the byte that leaves out and the one that comes in, and the check with
// the kind byte taken as a message's from the check as it stands.
class RollingCheck {
 public:
  static constexpr std::size_t kChecked = kMessageRecordBytes - kCrcBytes;

  RollingCheck() : table_(::get_crc_table()) {
    const std::string zeros(kChecked + 1, '\0');
    zerosCheck_ = Crc32(std::string_view(zeros).substr(0, kChecked));
    for (unsigned byte = 0; byte < 256; ++byte) {
      std::uint32_t state = Step(0, static_cast<char>(byte));
      for (std::size_t i = 1; i < kChecked; ++i) state = Step(state, '\0');
      first_[byte] = state;
      leaving_[byte] = Step(state, '\0');
    }
  }

  // The register of the window at the start of `bytes` (kChecked of them), from a zero start.
  std::uint32_t Start(std::string_view bytes) const {
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < kChecked; ++i) state = Step(state, bytes[i]);
    return state;
  }
  // The register of the window one byte on: `leaving` its first byte, `coming` the one after it.
  std::uint32_t Roll(std::uint32_t state, char leaving, char coming) const {
    return Step(state, coming) ^ leaving_[static_cast<unsigned char>(leaving)];
  }
  // The window's check with its first byte, `kind`, taken as a message record's kind.
  std::uint32_t AsMessage(std::uint32_t state, char kind) const {
    return zerosCheck_ ^ state ^
           first_[static_cast<unsigned char>(kind) ^ static_cast<unsigned char>(kMessageRecord)];
  }

 private:
  std::uint32_t Step(std::uint32_t state, char byte) const {
    return static_cast<std::uint32_t>(table_[(state ^ static_cast<unsigned char>(byte)) & 0xFF]) ^
           (state >> 8);
  }

  const z_crc_t* table_;
  std::uint32_t zerosCheck_ = 0;
  std::array<std::uint32_t, 256> first_{};    // a first byte followed by zeros
  std::array<std::uint32_t, 256> leaving_{};  // the same one byte further on
};

// Where, in content[from, end), message records start whose kind byte alone is damaged: the
// windows of a message record's size, left to right and apart, whose check holds once their
// first byte is taken as a message's kind. One pass, however long the stretch.
std::vector<std::size_t> MessagesWithADamagedKind(std::string_view content, std::size_t from,
                                                  std::size_t end) {
  std::vector<std::size_t> found;
  if (end - from < kMessageRecordBytes) return found;
  static const RollingCheck rolling;
  constexpr std::size_t kChecked = RollingCheck::kChecked;
  std::size_t at = from;
  std::uint32_t state = rolling.Start(content.substr(at));
  for (;;) {
    const std::uint32_t check = rolling.AsMessage(state, content[at]);
    if (check == ReadLittleEndian(content.substr(at + kChecked), kCrcBytes) &&
        WholeRecord(AsMessageRecord(content.substr(at, kMessageRecordBytes))) != 0) {
      found.push_back(at);
      at += kMessageRecordBytes;
      if (end - at < kMessageRecordBytes) break;
      state = rolling.Start(content.substr(at));
      continue;
    }
    if (end - at == kMessageRecordBytes) break;
    state = rolling.Roll(state, content[at], content[at + kChecked]);
    ++at;
  }
  return found;
}

// The records a damaged stretch of the file spans, where those whose 300-byte message is still
// there start, and those of them that are whole but for their kind byte (wholeMessages, see
// MessagesWithADamagedKind), which count as message records. Between those, a record whose kind
// byte and length fit counts whatever its check, and so do bytes left that are exactly a message
// record's (its kind byte damaged) and a last record cut short. Bytes where no kind byte fits, up
// to the next place from which records of fitting kind and length lead to the end of their part,
// count as the message records they could hold.
struct DamagedRecords {
  std::size_t count = 0;
  std::vector<std::size_t> messages;
  std::vector<std::size_t> wholeMessages;
};

// Counts the records of content[from, end), which holds no whole message, into `records`.
void CountDamaged(std::string_view content, std::size_t from, std::size_t end,
                  DamagedRecords& records) {
  std::vector<bool> leadsToEnd(end - from + 1, false);
  leadsToEnd[end - from] = true;
  for (std::size_t at = end; at-- > from;) {
    const std::size_t bytes = RecordBytes(content[at]);
    leadsToEnd[at - from] = bytes != 0 && at + bytes <= end && leadsToEnd[at + bytes - from];
  }
  for (std::size_t at = from; at < end;) {
    std::size_t bytes = RecordBytes(content[at]);
    if (bytes == 0 && end - at == kMessageRecordBytes) bytes = kMessageRecordBytes;
    if (bytes != 0) {
      ++records.count;
      if (bytes == kMessageRecordBytes && end - at >= kMessageRecordBytes - kCrcBytes) {
        records.messages.push_back(at);
      }
      at += std::min(bytes, end - at);
      continue;
    }
    std::size_t next = at + 1;
    while (!leadsToEnd[next - from]) ++next;
    records.count += (next - at + kMessageRecordBytes - 1) / kMessageRecordBytes;
    at = next;
  }
}

DamagedRecords ReadDamaged(std::string_view content, std::size_t from, std::size_t end) {
  DamagedRecords records;
  records.wholeMessages = MessagesWithADamagedKind(content, from, end);
  std::size_t part = from;
  for (const std::size_t whole : records.wholeMessages) {
    CountDamaged(content, part, whole, records);
    ++records.count;
    part = whole + kMessageRecordBytes;
  }
  CountDamaged(content, part, end, records);
  return records;
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

JournalFile::JournalFile(std::string folder, const JournalName& name, Log& log, JournalSync sync,
                         std::uint64_t maxBytes)
    : folder_(std::move(folder)),
      fileName_(name.file),
      label_(name.label),
      log_(log),
      maxBytes_(maxBytes),
      sync_(sync) {}

JournalFile::~JournalFile() { Close(); }

void JournalFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

struct JournalFile::Reading {
  std::map<std::uint64_t, protocol::Message> pending;
  std::uint64_t last = 0;
  std::uint64_t done = 0;
  std::string whole;               // the whole records, once something is set aside
  std::string damaged;             // what is set aside
  std::vector<std::string> lines;  // naming what is set aside
  bool leadingMarkAbove = false;   // a message at or below the file's leading done mark
};

std::vector<JournalFile::Entry> JournalFile::Open() {
  Close();
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  fd_ = OpenRegularFile(path(), O_CREAT);
  const std::string content = ReadWhole();

  Reading reading = ReadRecords(content, false);
  // Only rotation writes a leading done mark, and every message after it is above it: one at or
  // below it would be counted done though it never was.
  if (reading.leadingMarkAbove) reading = ReadRecords(content, true);

  if (!reading.damaged.empty()) {
    // A stop between setting them aside and writing the file again left them in both.
    if (EndsTheDamagedFile(reading.damaged)) {
      log_.AddLog(label_ +
                  " : written again without the damaged bytes set aside at the start "
                  "before");
    } else {
      for (const std::string& line : reading.lines) log_.AddLog(line);
      SetAside(reading.damaged);
    }
    Rewrite(reading.whole);
  } else {
    size_ = content.size();
  }
  ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
  lastSequence_ = reading.last;
  doneSequence_ = reading.done;
  std::vector<Entry> entries;
  entries.reserve(reading.pending.size());
  for (auto& [sequence, message] : reading.pending) {
    entries.push_back({sequence, std::move(message)});
  }
  return entries;
}

JournalFile::Reading JournalFile::ReadRecords(std::string_view content,
                                              bool leadingMarkDamaged) const {
  Reading reading;
  std::size_t offset = 0;
  std::optional<std::uint64_t> leadingMark;
  // A whole record (or one whole but for its kind byte, taken as a message's) in its turn.
  const auto take = [&](std::string_view record) {
    const std::uint64_t sequence = ReadLittleEndian(record.substr(1), kSequenceBytes);
    if (record[0] == kMessageRecord) {
      if (leadingMark && sequence <= *leadingMark) reading.leadingMarkAbove = true;
      if (sequence > reading.done) {
        reading.pending.insert_or_assign(
            sequence, *protocol::Message::fromBytes(
                          record.substr(1 + kSequenceBytes, protocol::Message::kSize)));
      }
    } else if (record[0] == kDoneRecord) {
      reading.done = std::max(reading.done, sequence);
      reading.pending.erase(reading.pending.begin(), reading.pending.upper_bound(reading.done));
    } else {
      reading.pending.erase(sequence);
    }
    reading.last = std::max(reading.last, sequence);
  };
  const auto setAside = [&](std::size_t end) {
    const std::vector<std::size_t> wholeMessages =
        DamagedLines(content, offset, end, reading.lines);
    if (reading.damaged.empty()) reading.whole.assign(content.substr(0, offset));
    reading.damaged.append(content.substr(offset, end - offset));
    // Its message is whole: it counts, and the file written again keeps it as it was written.
    for (const std::size_t at : wholeMessages) {
      const std::string record = AsMessageRecord(content.substr(at, kMessageRecordBytes));
      take(record);
      reading.whole.append(record);
    }
    offset = end;
  };
  while (offset < content.size()) {
    const std::string_view rest = content.substr(offset);
    const std::size_t bytes = WholeRecord(rest);
    if (bytes == 0) {
      // A last record cut short by a crash is set aside too: its message may have been answered.
      const std::size_t next = NextWholeRecord(content, offset);
      setAside(next == std::string_view::npos ? content.size() : next);
      continue;
    }
    const std::uint64_t sequence = ReadLittleEndian(rest.substr(1), kSequenceBytes);
    if (rest[0] == kDoneRecord && offset == 0) {
      if (leadingMarkDamaged) {
        setAside(bytes);
        continue;
      }
      leadingMark = sequence;
    }
    // A done mark beyond every message read would count messages done that never were; only a
    // rotated file starts with one.
    if (rest[0] == kDoneRecord && sequence > reading.last && offset > 0) {
      setAside(offset + bytes);
      continue;
    }
    take(rest.substr(0, bytes));
    if (!reading.damaged.empty()) reading.whole.append(rest.substr(0, bytes));
    offset += bytes;
  }
  return reading;
}

int JournalFile::OpenRegularFile(const std::string& file, int flags) {
  // Not blocking: a FIFO in its place must not hold the start (a regular file ignores the flag).
  // Read and write even where only one is needed: opening a FIFO only to write would wait for a
  // reader.
  const int fd = ::open(file.c_str(), flags | O_RDWR | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    const std::string reason = SystemError(label_ + " " + file);
    Close();
    throw std::runtime_error(reason);
  }
  // Only a regular file ends: a device would be read until memory runs out.
  struct stat status {};
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (!regular) {
    ::close(fd);
    Close();
    throw std::runtime_error(label_ + " " + file + ": not a regular file");
  }
  return fd;
}

std::string JournalFile::ReadWhole() {
  std::string content;
  std::array<char, 65536> chunk;
  for (;;) {
    const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::string reason = SystemError(label_ + " read");
      Close();
      throw std::runtime_error(reason);
    }
    if (got == 0) return content;
    content.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

std::vector<std::size_t> JournalFile::DamagedLines(std::string_view content, std::size_t from,
                                                   std::size_t end,
                                                   std::vector<std::string>& lines) const {
  const DamagedRecords records = ReadDamaged(content, from, end);
  // Each message in the order of the file; those whole but for their kind byte say so.
  std::vector<std::pair<std::size_t, bool>> messages;
  for (const std::size_t at : records.messages) messages.emplace_back(at, false);
  for (const std::size_t at : records.wholeMessages) messages.emplace_back(at, true);
  std::sort(messages.begin(), messages.end());
  const auto message = [content](const std::pair<std::size_t, bool>& record) {
    std::string bytes(content.substr(record.first + 1 + kSequenceBytes, protocol::Message::kSize));
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    return (record.second ? ", only its kind damaged, kept : " : " : ") + bytes;
  };
  std::string line = label_ + " : damaged record set aside in " + fileName_ + ".damaged : byte " +
                     std::to_string(from) + ", " + std::to_string(end - from) + " bytes";
  if (records.count == 1) {
    if (!messages.empty()) line += message(messages.front());
    lines.push_back(line);
    return records.wholeMessages;
  }
  lines.push_back(line + ", " + std::to_string(records.count) + " records");
  for (const auto& record : messages) {
    lines.push_back(label_ + " : damaged record at byte " + std::to_string(record.first) +
                    message(record));
  }
  return records.wholeMessages;
}

bool JournalFile::EndsTheDamagedFile(const std::string& bytes) const {
  const int fd = ::open((path() + ".damaged").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  std::string tail(bytes.size(), '\0');
  const bool ends =
      ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uint64_t>(status.st_size) >= bytes.size() &&
      ::pread(fd, tail.data(), tail.size(),
              static_cast<off_t>(status.st_size) - static_cast<off_t>(bytes.size())) ==
          static_cast<ssize_t>(bytes.size()) &&
      tail == bytes;
  ::close(fd);
  return ends;
}

void JournalFile::SetAside(const std::string& bytes) {
  const std::string aside = path() + ".damaged";
  const int fd = OpenRegularFile(aside, O_CREAT | O_APPEND);
  const bool kept = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const std::string reason = SystemError(label_ + " " + aside);
  ::close(fd);
  if (!kept) {
    Close();
    throw std::runtime_error(reason);
  }
}

void JournalFile::Rewrite(const std::string& records) {
  const std::string fresh = path() + ".new";
  // What is there and no regular file is not ours to remove.
  const int fd = OpenRegularFile(fresh, O_CREAT | O_TRUNC);
  if (!WriteAll(fd, records) || ::fsync(fd) != 0 || ::rename(fresh.c_str(), path().c_str()) != 0) {
    const std::string reason = SystemError(label_ + " " + fresh);
    ::close(fd);
    ::unlink(fresh.c_str());
    Close();
    throw std::runtime_error(reason);
  }
  SyncFolder(folder_);
  Close();
  fd_ = fd;
  size_ = records.size();
}

bool JournalFile::WriteRecord(const std::string& record, bool sync) {
  if (WriteAll(fd_, record) && (!sync || ::fdatasync(fd_) == 0)) {
    size_ += record.size();
    return true;
  }
  // Nothing half-written may stay in front of the next record.
  const int saved = errno;
  if (::ftruncate(fd_, static_cast<off_t>(size_)) == 0)
    ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
  errno = saved;
  return false;
}

std::uint64_t JournalFile::AppendAll(const std::vector<protocol::Message>& messages) {
  if (fd_ < 0) throw std::runtime_error(label_ + " not open");
  const std::uint64_t first = lastSequence_ + 1;
  std::string records;
  records.reserve(messages.size() * kMessageRecordBytes);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    records += Record(kMessageRecord, first + i, messages[i].bytes());
  }
  if (!WriteRecord(records, sync_.records))
    throw std::runtime_error(SystemError(label_ + " write"));
  lastSequence_ = first + messages.size() - 1;
  return first;
}

bool JournalFile::MarkDone(std::uint64_t sequence) {
  if (fd_ < 0) return false;
  if (sequence <= doneSequence_) return true;
  if (!WriteMark(kDoneRecord, sequence)) return false;
  doneSequence_ = sequence;
  RotateIfDue();
  return true;
}

bool JournalFile::MarkSettled(std::uint64_t sequence) {
  if (fd_ < 0) return false;
  if (sequence <= doneSequence_) return true;
  return WriteMark(kSettledRecord, sequence);
}

bool JournalFile::WriteMark(char type, std::uint64_t sequence) {
  if (WriteRecord(Record(type, sequence, {}), sync_.marks)) return true;
  log_.AddLog(label_ + " : done mark not written : " + std::to_string(sequence) + " : " +
              std::strerror(errno));
  return false;
}

void JournalFile::RotateIfDue() {
  if (size_ <= maxBytes_ || doneSequence_ != lastSequence_) return;
  const std::string fresh = path() + ".new";
  const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    log_.AddLog(label_ + " : not rotated : " + SystemError("open"));
    return;
  }
  // The new file starts from the last sequence, so numbering goes on across files.
  const std::string start = Record(kDoneRecord, doneSequence_, {});
  if (!WriteAll(fd, start) || ::fsync(fd) != 0 ||
      ::rename(path().c_str(), (path() + ".1").c_str()) != 0) {
    log_.AddLog(label_ + " : not rotated : " + SystemError("write"));
    ::close(fd);
    ::unlink(fresh.c_str());
    return;
  }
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
  Close();
  fd_ = fd;
  size_ = start.size();
  ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
}

}  // namespace kovo::links
