// The receive journal on its own: what comes back after a restart, a record torn by a crash,
// rotation, and failures that must keep a message from being acknowledged.

#include "server/links/receive_journal.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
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

std::vector<std::uint64_t> Sequences(const std::vector<ReceiveJournal::Entry>& entries) {
  std::vector<std::uint64_t> sequences;
  for (const auto& entry : entries) sequences.push_back(entry.sequence);
  return sequences;
}

class ReceiveJournalTest : public ::testing::Test {
 protected:
  std::string folder() const { return dir_.path().toStdString() + "/Journal"; }
  std::string file() const { return folder() + "/receive.jnl"; }

  QTemporaryDir dir_;
  RecordingLog log_;
};

TEST_F(ReceiveJournalTest, WhatWasNotMarkedDoneComesBackAfterARestart) {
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

TEST_F(ReceiveJournalTest, ATornOrDamagedLastRecordIsIgnoredAndCutOff) {
  struct Case {
    const char* name;
    int cutBytes;   // taken off the end of the file
    int flipAtEnd;  // a byte changed this far before the end (0: none)
  } cases[] = {{"cut short", 10, 0}, {"crc wrong", 0, 1}, {"payload wrong", 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder());
    log_.clear();
    {
      ReceiveJournal journal(folder(), log_);
      journal.Open();
      journal.Append(Numbered(1));
      journal.Append(Numbered(2));
    }
    const auto size = fs::file_size(file());
    if (c.cutBytes > 0) fs::resize_file(file(), size - static_cast<std::uintmax_t>(c.cutBytes));
    if (c.flipAtEnd > 0) {
      std::fstream stream(file(), std::ios::in | std::ios::out | std::ios::binary);
      stream.seekp(static_cast<std::streamoff>(size) - c.flipAtEnd);
      stream.put('#');
    }

    ReceiveJournal journal(folder(), log_);
    EXPECT_EQ(Sequences(journal.Open()), std::vector<std::uint64_t>{1});
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_TRUE(
        log_.lines()[0].starts_with("Receive journal : damaged record ignored at byte 313 ("));
    EXPECT_EQ(fs::file_size(file()), 313u);
    // A new record follows the whole one, and both come back.
    EXPECT_EQ(journal.Append(Numbered(3)), 2u);
    ReceiveJournal reopened(folder(), log_);
    EXPECT_EQ(Sequences(reopened.Open()), (std::vector<std::uint64_t>{1, 2}));
  }
}

TEST_F(ReceiveJournalTest, ItRotatesOnceEverythingIsDone) {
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
TEST_F(ReceiveJournalTest, AJournalThatCannotWriteRefusesTheMessage) {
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
