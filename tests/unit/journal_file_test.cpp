// The journal file on its own, through both of its users: what comes back after a restart, a
// record torn by a crash, damaged records, rotation, and failures that must keep a message from
// being acknowledged.

#include "server/links/journal_file.h"

#include "server/links/receive_journal.h"
#include "server/links/send_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/journal_bytes.h"
#include "tests/support/recording_log.h"

namespace kovo::links {
namespace {

namespace fs = std::filesystem;

protocol::Message Numbered(int seqNo) {
  protocol::Message message;
  message.setService("QX2");
  message.setMessageCode(110100);
  message.setSeqNo(std::to_string(seqNo));
  message.writeText(120, 10, "BODY" + std::to_string(seqNo));
  return message;
}

// A done mark of `sequence`, as the journal writes one.
std::string DoneMark(std::uint64_t sequence) {
  std::string record = "D";
  for (int i = 0; i < 8; ++i) record.push_back(static_cast<char>((sequence >> (8 * i)) & 0xFF));
  const uLong crc =
      ::crc32(0, reinterpret_cast<const Bytef*>(record.data()), static_cast<uInt>(record.size()));
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  return record;
}

std::vector<std::uint64_t> Sequences(const std::vector<JournalFile::Entry>& entries) {
  std::vector<std::uint64_t> sequences;
  for (const auto& entry : entries) sequences.push_back(entry.sequence);
  return sequences;
}

class JournalFileTest : public ::testing::Test {
 protected:
  std::string folder() const { return dir_.path().toStdString() + "/Journal"; }
  std::string file() const { return folder() + "/receive.jnl"; }

  // A new journal `name` holding messages 1 to `count`; its bytes.
  std::string Written(const JournalName& name, int count) {
    fs::remove_all(folder());
    log_.clear();
    {
      JournalFile journal(folder(), name, log_, kNoJournalSync);
      journal.Open();
      for (int i = 1; i <= count; ++i) journal.AppendAll({Numbered(i)});
    }
    return FileBytes(folder() + "/" + name.file);
  }

  QTemporaryDir dir_;
  RecordingLog log_;
};

TEST_F(JournalFileTest, WhatWasNotMarkedDoneComesBackAfterARestart) {
  {
    ReceiveJournal journal(folder(), log_);
    EXPECT_TRUE(journal.Open().empty());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(journal.Append(Numbered(i)), std::uint64_t(i));
    journal.MarkDone(2);
  }
  ReceiveJournal journal(folder(), log_);
  const auto pending = journal.Open();
  ASSERT_EQ(Sequences(pending), std::vector<std::uint64_t>{3});
  EXPECT_EQ(pending[0].message, Numbered(3));
  // Numbering goes on after the last message, and a done mark covers everything before it.
  EXPECT_EQ(journal.Append(Numbered(4)), 4u);
  journal.MarkDone(4);
  ReceiveJournal again(folder(), log_);
  EXPECT_TRUE(again.Open().empty());
  EXPECT_TRUE(log_.lines().empty());
}

// The records are the bytes every earlier version wrote (the check is the CRC-32 of zlib and of
// the IEEE 802.3 standard), so a journal written before reads the same after an upgrade.
TEST_F(JournalFileTest, RecordsKeepTheirBytes) {
  {
    ReceiveJournal journal(folder(), log_);
    journal.Open();
    journal.Append(Numbered(1));
    journal.MarkDone(1);
  }
  const auto littleEndian = [](std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
  };
  const std::string expected = "M" + littleEndian(1, 8) + Numbered(1).bytes() +
                               littleEndian(0x589760a3, 4) + "D" + littleEndian(1, 8) +
                               littleEndian(0xa9dd463b, 4);
  EXPECT_EQ(FileBytes(file()), expected);
}

// A last record cut short by a crash, or whole with a failed check, is set aside: its message
// may have been answered. The line names it, with its message when its 300 bytes are there.
TEST_F(JournalFileTest, ADamagedOrCutLastRecordIsSetAside) {
  struct Case {
    const char* name;
    int cutBytes;   // taken off the end of the file
    int flipAtEnd;  // a byte changed this far before the end (0: none)
    bool withMessage;
  } cases[] = {
      {"cut short", 10, 0, false},
      {"cut short, its message whole", 2, 0, true},
      {"crc wrong", 0, 1, true},
      {"payload wrong", 0, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = Written(kReceiveJournalName, 2);
    if (c.flipAtEnd > 0) bytes[bytes.size() - static_cast<std::size_t>(c.flipAtEnd)] = '#';
    bytes.resize(bytes.size() - static_cast<std::size_t>(c.cutBytes));
    WriteFileBytes(file(), bytes);
    const std::string last = bytes.substr(313);

    ReceiveJournal journal(folder(), log_);
    EXPECT_EQ(Sequences(journal.Open()), std::vector<std::uint64_t>{1});
    EXPECT_EQ(log_.lines(),
              std::vector<std::string>{
                  "Receive journal : damaged record set aside in receive.jnl.damaged : byte 313, " +
                  std::to_string(last.size()) + " bytes" +
                  (c.withMessage ? " : " + last.substr(9, 300) : "")});
    EXPECT_EQ(fs::file_size(file()), 313u);
    EXPECT_EQ(FileBytes(file() + ".damaged"), last);
    // A new record follows the whole one, and both come back.
    EXPECT_EQ(journal.Append(Numbered(3)), 2u);
    ReceiveJournal reopened(folder(), log_);
    EXPECT_EQ(Sequences(reopened.Open()), (std::vector<std::uint64_t>{1, 2}));
  }
}

// One flipped bit inside a record of the middle: that record is set aside whole and named, and
// every record after it still counts. A record whose kind byte alone is damaged still holds its
// message whole: named as kept, it counts too, and the journal keeps it. Both journals read their
// files alike.
TEST_F(JournalFileTest, ADamagedRecordIsSetAsideAndTheRecordsAfterItCount) {
  constexpr std::size_t kRecord = 313;
  constexpr std::size_t kTenth = 9 * kRecord;
  struct Case {
    const char* name;
    JournalName file;
    std::size_t flipAt;
    bool kept;
  } cases[] = {
      {"type", kReceiveJournalName, kTenth, true},
      {"type, send journal", kSendJournalName, kTenth, true},
      {"sequence", kReceiveJournalName, kTenth + 3, false},
      {"message", kReceiveJournalName, kTenth + 100, false},
      {"crc", kReceiveJournalName, kTenth + kRecord - 2, false},
      {"send journal", kSendJournalName, kTenth + 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder() + "/" + c.file.file;
    std::string bytes = Written(c.file, 100);
    const std::string written = bytes;
    bytes[c.flipAt] = static_cast<char>(bytes[c.flipAt] ^ 0x04);
    WriteFileBytes(path, bytes);

    std::vector<std::uint64_t> expected;
    for (std::uint64_t i = 1; i <= 100; ++i) {
      if (i != 10 || c.kept) expected.push_back(i);
    }
    {
      JournalFile journal(folder(), c.file, log_, kNoJournalSync);
      const auto pending = journal.Open();
      EXPECT_EQ(Sequences(pending), expected);
      EXPECT_EQ(pending.back().message, Numbered(100));
      EXPECT_EQ(journal.AppendAll({Numbered(101)}), 101u);
    }
    expected.push_back(101);
    JournalFile again(folder(), c.file, log_, kNoJournalSync);
    EXPECT_EQ(Sequences(again.Open()), expected);
    // Named once, with its message; kept whole beside the journal, which goes on without it.
    std::string message = bytes.substr(kTenth + 9, 300);
    std::replace(message.begin(), message.end(), '\0', ' ');
    EXPECT_EQ(log_.lines(), std::vector<std::string>{
                                std::string(c.file.label) + " : damaged record set aside in " +
                                c.file.file + ".damaged : byte 2817, 313 bytes" +
                                (c.kept ? ", only its kind damaged, kept : " : " : ") + message});
    EXPECT_EQ(FileBytes(path + ".damaged"), bytes.substr(kTenth, kRecord));
    // Written again as it was first written, or without the damaged record; then message 101.
    EXPECT_EQ(fs::file_size(path), (c.kept ? 101 : 100) * kRecord);
    if (c.kept) {
      EXPECT_EQ(FileBytes(path).substr(0, 100 * kRecord), written);
    }
  }
}

// Damage that spans more than one record (the checks of two records side by side, a damaged
// record before a cut tail, a zeroed page, a damaged kind byte among them): the line counts the
// records it spans, and every message still in it is logged; the records around it count, and
// so does a message whole but for its kind byte.
TEST_F(JournalFileTest, DamageSpanningRecordsNamesEveryMessageStillInIt) {
  constexpr std::size_t kRecord = 313;
  const auto flip = [](std::string& bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  };
  struct Case {
    const char* name;
    JournalName file;
    int records;
    std::function<void(std::string&)> damage;
    std::size_t from;  // the damaged stretch
    std::size_t bytes;
    int spans;
    std::vector<std::size_t> logged;  // the records whose messages are named
    std::vector<std::size_t> kept;    // of them, those whole but for their kind byte
  } cases[] = {
      {"checks of two records side by side",
       kSendJournalName,
       20,
       [&](std::string& b) {
         flip(b, 10 * kRecord - 1);
         flip(b, 11 * kRecord - 1);
       },
       9 * kRecord,
       2 * kRecord,
       2,
       {9, 10},
       {}},
      {"two damaged records side by side",
       kReceiveJournalName,
       20,
       [&](std::string& b) {
         flip(b, 9 * kRecord + 150);
         flip(b, 10 * kRecord + 150);
       },
       9 * kRecord,
       2 * kRecord,
       2,
       {9, 10},
       {}},
      {"a damaged record before a cut tail",
       kReceiveJournalName,
       20,
       [&](std::string& b) {
         flip(b, 18 * kRecord + 150);
         b.resize(b.size() - 10);
       },
       18 * kRecord,
       2 * kRecord - 10,
       2,
       {18},
       {}},
      // Records 14 to 25 are zeros; of record 13 the head is left, of record 26 the tail.
      {"a zeroed 4 KB page",
       kSendJournalName,
       40,
       [](std::string& b) { std::fill(b.begin() + 4096, b.begin() + 8192, '\0'); },
       13 * kRecord,
       14 * kRecord,
       14,
       {13},
       {}},
      {"a damaged kind beside a damaged record",
       kReceiveJournalName,
       20,
       [&](std::string& b) {
         flip(b, 9 * kRecord);
         flip(b, 10 * kRecord + 150);
       },
       9 * kRecord,
       2 * kRecord,
       2,
       {9, 10},
       {9}},
      {"a damaged kind between two damaged records",
       kSendJournalName,
       20,
       [&](std::string& b) {
         flip(b, 9 * kRecord + 150);
         flip(b, 10 * kRecord);
         flip(b, 11 * kRecord + 150);
       },
       9 * kRecord,
       3 * kRecord,
       3,
       {9, 10, 11},
       {10}},
      // The page's last byte is the kind byte of record 759; of record 745 the head is left.
      {"a zeroed 4 KB page ending on a kind byte",
       kReceiveJournalName,
       770,
       [](std::string& b) { std::fill(b.begin() + 57 * 4096, b.begin() + 58 * 4096, '\0'); },
       745 * kRecord,
       15 * kRecord,
       15,
       {745, 759},
       {759}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder() + "/" + c.file.file;
    std::string bytes = Written(c.file, c.records);
    c.damage(bytes);
    WriteFileBytes(path, bytes);

    JournalFile journal(folder(), c.file, log_, kNoJournalSync);
    const auto pending = journal.Open();
    std::vector<std::uint64_t> expected;
    const auto kept = [&](std::size_t record) {
      return std::find(c.kept.begin(), c.kept.end(), record) != c.kept.end();
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(c.records); ++i) {
      if (i * kRecord < c.from || i * kRecord >= c.from + c.bytes || kept(i)) {
        expected.push_back(i + 1);
      }
    }
    EXPECT_EQ(Sequences(pending), expected);
    for (const auto& entry : pending) {
      if (kept(entry.sequence - 1)) {
        EXPECT_EQ(entry.message, Numbered(static_cast<int>(entry.sequence)));
      }
    }
    const std::string label = c.file.label;
    std::vector<std::string> lines{label + " : damaged record set aside in " + c.file.file +
                                   ".damaged : byte " + std::to_string(c.from) + ", " +
                                   std::to_string(c.bytes) + " bytes, " + std::to_string(c.spans) +
                                   " records"};
    for (const std::size_t record : c.logged) {
      std::string message = bytes.substr(record * kRecord + 9, 300);
      std::replace(message.begin(), message.end(), '\0', ' ');
      lines.push_back(label + " : damaged record at byte " + std::to_string(record * kRecord) +
                      (kept(record) ? ", only its kind damaged, kept : " : " : ") + message);
    }
    EXPECT_EQ(log_.lines(), lines);
    EXPECT_EQ(FileBytes(path + ".damaged"), bytes.substr(c.from, c.bytes));
    // What is kept counts at the next start too, named no more.
    log_.clear();
    JournalFile reopened(folder(), c.file, log_, kNoJournalSync);
    EXPECT_EQ(Sequences(reopened.Open()), expected);
    EXPECT_TRUE(log_.lines().empty());
  }
}

// A FIFO or a device where the journal should be is no journal: opening it ends with the reason,
// instead of waiting for ever or reading until memory runs out.
TEST_F(JournalFileTest, WhatIsNotARegularFileIsRefused) {
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }},
      {"/dev/zero", [&] { fs::create_symlink("/dev/zero", file()); }},
      {"/dev/full", [&] { fs::create_symlink("/dev/full", file()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder());
    fs::create_directories(folder());
    c.make();
    ReceiveJournal journal(folder(), log_);
    try {
      journal.Open();
      ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "Receive journal " + file() + ": not a regular file");
    }
    EXPECT_FALSE(journal.isOpen());
  }
}

// What cannot stand as a record is set aside, never dropped: a file shorter than a message
// record that holds none, a done mark beyond every message read before it (it would count the
// messages after it done), a leading done mark at or above the messages after it (only rotation
// writes one, below every later message; it would count them done), a damaged record. A stop
// between setting bytes aside and writing the journal again leaves them in both: the next start
// neither sets them aside nor names them again.
TEST_F(JournalFileTest, WhatIsNoRecordIsSetAsideOnce) {
  struct Case {
    const char* name;
    std::function<void(ReceiveJournal&)> write;  // into an opened journal
    std::function<void(std::string&)> damage;
    std::vector<std::uint64_t> pending;
    std::size_t from, bytes;  // set aside
    bool named;               // the line carries the message
  } cases[] = {
      {"a short file without a record",
       [](ReceiveJournal&) {},
       [](std::string& b) { b.assign(100, 'x'); },
       {},
       0,
       100,
       false},
      {"a done mark beyond every message",
       [](ReceiveJournal& journal) {
         journal.Append(Numbered(1));
         journal.Append(Numbered(2));
         journal.MarkDone(99);
         journal.Append(Numbered(3));
       },
       [](std::string&) {},
       {1, 2, 3},
       626,
       13,
       false},
      {"a leading done mark above the messages after it",
       [](ReceiveJournal& journal) {
         for (int i = 1; i <= 3; ++i) journal.Append(Numbered(i));
       },
       [](std::string& b) { b.insert(0, DoneMark(20)); },
       {1, 2, 3},
       0,
       13,
       false},
      {"a leading done mark at the message after it",
       [](ReceiveJournal& journal) {
         for (int i = 1; i <= 3; ++i) journal.Append(Numbered(i));
       },
       [](std::string& b) { b.insert(0, DoneMark(1)); },
       {1, 2, 3},
       0,
       13,
       false},
      {"a damaged record",
       [](ReceiveJournal& journal) {
         for (int i = 1; i <= 3; ++i) journal.Append(Numbered(i));
       },
       [](std::string& b) { b[313 + 150] = '#'; },
       {1, 3},
       313,
       313,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder());
    {
      ReceiveJournal journal(folder(), log_);
      journal.Open();
      c.write(journal);
    }
    std::string bytes = FileBytes(file());
    c.damage(bytes);
    const std::string aside = bytes.substr(c.from, c.bytes);
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start);
      // The second start finds the journal as a stop right after the set-aside left it.
      WriteFileBytes(file(), bytes);
      log_.clear();
      ReceiveJournal journal(folder(), log_);
      EXPECT_EQ(Sequences(journal.Open()), c.pending);
      EXPECT_EQ(fs::file_size(file()), bytes.size() - c.bytes);
      EXPECT_EQ(FileBytes(file() + ".damaged"), aside);
      const std::string named =
          "Receive journal : damaged record set aside in "
          "receive.jnl.damaged : byte " +
          std::to_string(c.from) + ", " + std::to_string(c.bytes) + " bytes" +
          (c.named ? " : " + aside.substr(9, 300) : "");
      EXPECT_EQ(log_.lines(),
                std::vector<std::string>{start == 0 ? named
                                                    : "Receive journal : written again without "
                                                      "the damaged bytes set aside at the start "
                                                      "before"});
    }
  }
}

TEST_F(JournalFileTest, ItRotatesOnceEverythingIsDone) {
  ReceiveJournal journal(folder(), log_, /*maxBytes=*/1000);
  journal.Open();
  for (int i = 1; i <= 4; ++i) journal.Append(Numbered(i));
  journal.MarkDone(3);  // past the bound, but message 4 is still open
  EXPECT_FALSE(fs::exists(file() + ".1"));
  journal.MarkDone(4);
  EXPECT_TRUE(fs::exists(file() + ".1"));
  EXPECT_LT(fs::file_size(file()), 100u);
  EXPECT_EQ(journal.Append(Numbered(5)), 5u);

  ReceiveJournal reopened(folder(), log_);
  EXPECT_EQ(Sequences(reopened.Open()), std::vector<std::uint64_t>{5});
}

// The disk refuses the second record (a file size limit stands in for a full disk): the message
// is refused and nothing half-written stays behind.
TEST_F(JournalFileTest, AJournalThatCannotWriteRefusesTheMessage) {
  ReceiveJournal closed(folder(), log_);
  EXPECT_THROW(closed.Append(Numbered(1)), std::runtime_error);

  ReceiveJournal journal(folder(), log_);
  journal.Open();
  {
    FileSizeLimit limit(500);
    EXPECT_EQ(journal.Append(Numbered(1)), 1u);
    EXPECT_THROW(journal.Append(Numbered(2)), std::runtime_error);
  }
  EXPECT_EQ(fs::file_size(file()), 313u);
  EXPECT_EQ(journal.Append(Numbered(3)), 2u);
  ReceiveJournal reopened(folder(), log_);
  const auto pending = reopened.Open();
  ASSERT_EQ(Sequences(pending), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(pending[1].message, Numbered(3));
}

}  // namespace
}  // namespace kovo::links
