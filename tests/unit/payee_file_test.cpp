// Reading payee files: both record layouts, which layout a file is read in, length bytes larger
// than their room, a file that ends inside a record, the 9,999-record limit and the payee list.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "payee_import/payee_file.h"
#include "platform/text.h"
#include "tests/support/payee_files.h"

namespace kovo::payee {
namespace {

class PayeeFileTest : public ::testing::Test {
 protected:
  PayeeFileTest() {
    folder_ =
        std::filesystem::temp_directory_path() / ("payee_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  ~PayeeFileTest() override { std::filesystem::remove_all(folder_); }

  PayeeFileContents read(const std::string& bytes) {
    const std::string path = (folder_ / "payees.dat").string();
    WriteBinaryFile(path, bytes);
    log_.clear();
    return ReadPayeeFile(path, [this](const std::string& line) { log_.push_back(line); });
  }

  bool logged(const std::string& part) const {
    for (const std::string& line : log_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::filesystem::path folder_;
  std::vector<std::string> log_;
};

const PayeeFields kKim{"03", "123-456-789012", "김철수"_cp949, "8001011234567"};
const PayeeFields kLee{"04", "00412345678901", "이영희"_cp949, "7505052345678"};
const PayeeFields kLetters{"11", "ABC-DEF", "박민수"_cp949, "6912121234567"};
const PayeeFields kShort{"20", "123", "K", "80"};
const PayeeFields kShortLetters{"20", "AB", "KK", "88"};

void expectFields(const PayeeRecord& record, const PayeeFields& fields) {
  EXPECT_EQ(record.bankCode, fields.bankCode);
  EXPECT_EQ(record.account, fields.account);
  EXPECT_EQ(record.name, fields.name);
  EXPECT_EQ(record.residentNo, fields.residentNo);
  EXPECT_EQ(record.fault, "");
  EXPECT_FALSE(record.accountEmpty);
}

TEST_F(PayeeFileTest, BothLayoutsReadTheirFieldsAsWritten) {
  // The 54-byte account may use its whole room of 18. Its first account is a plain number, so
  // the size, not the content, makes it a file of 54-byte records.
  const PayeeFields longAccount{"20", "1002-3456-78901234", "(주)한빛"_cp949, "1148112345"};
  for (const RecordLayout* layout : {&kRecord51, &kRecord54}) {
    const std::vector<PayeeFields> rows =
        layout == &kRecord51 ? std::vector{kKim, kLee} : std::vector{kKim, kLee, longAccount};
    const PayeeFileContents contents = read(PayeeFileBytes(*layout, rows));
    SCOPED_TRACE(layout->size);
    EXPECT_EQ(contents.kind, layout->kind);
    ASSERT_EQ(contents.records.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) expectFields(contents.records[i], rows[i]);
  }
}

// The layout whose records alone are well-formed (every length byte within its room) is read.
// Where both are, the one whose import, ending at the first empty account, leaves only NULs and
// blanks after it. Where that does not decide either, the size decides when it fits one record
// size only, and the first account when it fits both or neither. A log line tells when the size
// fits neither, or fits one only while the records or the first account point to the other, and
// when the import's end chose.
TEST_F(PayeeFileTest, TheRecordsFormTheSizeOrTheFirstAccountChoosesTheLayout) {
  struct Case {
    const char* name;
    std::string bytes;
    int kind;
    const char* logged;  // part of the one log line, or nullptr for none
  };
  const std::vector<PayeeFields> numeric17(17, kKim), letters17(17, kLetters);
  // Short values and NULs in the rooms, then NULs: no length byte of either layout falls on a
  // used byte, so both are well-formed. One record is read whole either way; of five, read in
  // the other layout, the import meets an empty account at the second or third, with payees
  // after it.
  const auto nulFilled = [](const std::string& account) {
    return NulFilledPayeeFile(kRecord51, {{"03", account, "", ""}}, 918);
  };
  const std::string fiveOf54 = NulFilledPayeeFile(kRecord54, std::vector(5, kShort), 918);
  const std::string fiveOf51 = NulFilledPayeeFile(kRecord51, std::vector(5, kShortLetters), 918);
  const auto byImportEnd = [](const std::string& size) {
    return "a whole number of both 51- and 54-byte records; read as " + size +
           "-byte records, the only layout whose import, ending at the first empty account, "
           "leaves nothing but NULs and blanks after it";
  };
  const std::string endChose54 = byImportEnd("54"), endChose51 = byImportEnd("51");
  const Case cases[] = {
      {"918 bytes: five 54-byte records with NULs, a number first", fiveOf54, 2,
       endChose54.c_str()},
      {"918 bytes: five 51-byte records with NULs, letters first", fiveOf51, 1, endChose51.c_str()},
      {"972 bytes: 19 51-byte records and 3 bytes of a 20th",
       PayeeFileBytes(kRecord51, NumberedPayees(20)).substr(0, 972), 1,
       "a whole number of 54-byte records only; read as 51-byte records, the only layout whose "
       "length bytes are within their rooms"},
      {"102 bytes: a 54-byte record and 48 bytes of a second",
       PayeeFileBytes(kRecord54, {kLetters, kLee}).substr(0, 102), 2,
       "a whole number of 51-byte records only; read as 54-byte records, the only layout whose "
       "length bytes are within their rooms"},
      {"51-byte records", PayeeFileBytes(kRecord51, {kKim, kLee}), 1, nullptr},
      {"51-byte records, letters first", PayeeFileBytes(kRecord51, {kLetters, kLee}), 1,
       "a whole number of 51-byte records only"},
      {"54-byte records, a plain number first", PayeeFileBytes(kRecord54, {kLee, kKim, kLee}), 2,
       "a whole number of 54-byte records only"},
      {"54-byte records, letters first", PayeeFileBytes(kRecord54, {kLetters, kKim, kLee}), 2,
       nullptr},
      {"918 bytes of 54-byte records, a number first", PayeeFileBytes(kRecord54, numeric17), 2,
       nullptr},
      {"918 bytes of 54-byte records, letters first", PayeeFileBytes(kRecord54, letters17), 2,
       nullptr},
      {"918 bytes well-formed in both, a number first", nulFilled("123"), 1, nullptr},
      {"918 bytes well-formed in both, letters first", nulFilled("ABC"), 2, nullptr},
      {"neither size, a number first", PayeeFileBytes(kRecord51, {kKim}) + "12345", 1,
       "not a whole number of 51- or 54-byte records; read as 51-byte records by its first "
       "account"},
      {"neither size, letters first", PayeeFileBytes(kRecord54, {kLetters}) + "12345", 2,
       "not a whole number of 51- or 54-byte records; read as 54-byte records by its first "
       "account"},
      {"empty file", "", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.bytes).kind, c.kind);
    if (c.logged == nullptr) {
      EXPECT_EQ(log_, std::vector<std::string>{});
    } else {
      EXPECT_EQ(log_.size(), 1u);
      EXPECT_TRUE(logged(c.logged)) << (log_.empty() ? "" : log_.front());
    }
  }
}

TEST_F(PayeeFileTest, FirstAccountTest) {
  const std::pair<std::string, int> cases[] = {{"123-456-789012", 1},
                                               {std::string("12\0"
                                                            "34",
                                                            5),
                                                1},
                                               {"ABC", 2},
                                               {"0000-00", 2},
                                               {"-", 2},
                                               {"", 2},
                                               {"12 34", 2}};
  for (const auto& [account, kind] : cases) {
    EXPECT_EQ(ContentKind(PayeeRecordBytes(kRecord51, {"03", account, "x", "1"})), kind) << account;
  }
}

TEST_F(PayeeFileTest, AMissingFileIsCreatedEmptyAndAnUnreadableOneGivesNoRecords) {
  const std::string path = (folder_ / "new.dat").string();
  const PayeeFileContents contents = ReadPayeeFile(path, [](const std::string&) {});
  EXPECT_EQ(contents.kind, 0);
  EXPECT_TRUE(contents.records.empty());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);

  // A folder by that name cannot be read: no records, a log line.
  std::vector<std::string> log;
  const PayeeFileContents unreadable =
      ReadPayeeFile(folder_.string(), [&log](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(unreadable.kind, 2);
  EXPECT_TRUE(unreadable.records.empty());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log.front().find("cannot be read"), std::string::npos) << log.front();
}

TEST_F(PayeeFileTest, ALengthByteBeyondItsRoomFaultsThatRecordOnly) {
  struct Case {
    const FieldPlace RecordLayout::*field;
    std::string PayeeRecord::*value;
    unsigned char length;
    const char* fault;
  };
  const Case cases[] = {
      {&RecordLayout::bankCode, &PayeeRecord::bankCode, 3,
       "bank code length byte 3 is larger than its room of 2"},
      {&RecordLayout::account, &PayeeRecord::account, 16,
       "account length byte 16 is larger than its room of 15"},
      {&RecordLayout::name, &PayeeRecord::name, 255,
       "name length byte 255 is larger than its room of 16"},
      {&RecordLayout::residentNo, &PayeeRecord::residentNo, 15,
       "resident number length byte 15 is larger than its room of 14"},
  };
  for (const Case& c : cases) {
    std::string bytes = PayeeFileBytes(kRecord51, {kKim, kLee, kKim});
    const FieldPlace& place = kRecord51.*(c.field);
    bytes[kRecord51.size + place.offset] = static_cast<char>(c.length);
    const PayeeFileContents contents = read(bytes);
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(contents.records.size(), 3u);
    EXPECT_EQ(contents.records[1].fault, c.fault);
    // The value stops at the room, and the next record is read as written.
    EXPECT_EQ(contents.records[1].*(c.value),
              bytes.substr(kRecord51.size + place.offset + 1, place.room));
    expectFields(contents.records[0], kKim);
    expectFields(contents.records[2], kKim);
  }
}

TEST_F(PayeeFileTest, ARecordCutByTheEndOfTheFile) {
  const std::string whole = PayeeFileBytes(kRecord51, {kKim, kLee});
  const std::string last = PayeeRecordBytes(kRecord51, kLee);
  struct Case {
    const char* name;
    std::size_t kept;  // bytes of the last record in the file
    std::string fault;
    bool accountEmpty;
  };
  const Case cases[] = {
      // Only blanks of the last room are missing: every used byte is there.
      {"in the unused room", 50, "", false},
      {"inside the name", 25,
       "the file ends inside the name; the file ends before the resident number", false},
      // Without its length byte the account is not empty: the record is cut, not the end.
      {"before the account", 2,
       "the file ends inside the bank code; the file ends before the account; the file ends "
       "before the name; the file ends before the resident number",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PayeeFileContents contents = read(whole + last.substr(0, c.kept));
    EXPECT_EQ(contents.kind, 1);
    ASSERT_EQ(contents.records.size(), 3u);
    EXPECT_EQ(contents.records[2].fault, c.fault);
    EXPECT_EQ(contents.records[2].accountEmpty, c.accountEmpty);
    EXPECT_TRUE(logged("not a whole number of 51- or 54-byte records"));
  }
}

TEST_F(PayeeFileTest, AtMost9999RecordsAreRead) {
  for (const RecordLayout* layout : {&kRecord51, &kRecord54}) {
    for (const int count : {9999, 10000}) {
      SCOPED_TRACE(std::to_string(layout->size) + " bytes, " + std::to_string(count));
      // Letters first, so the content test agrees with the size for either layout.
      std::vector<PayeeFields> rows = NumberedPayees(count);
      if (layout == &kRecord54) rows.front() = kLetters;
      const PayeeFileContents contents = read(PayeeFileBytes(*layout, rows));
      EXPECT_EQ(contents.kind, layout->kind);
      ASSERT_EQ(contents.records.size(), 9999u);
      expectFields(contents.records.back(), rows[9998]);
      EXPECT_EQ(logged("only the first 9999 records are read"), count > 9999);
    }
  }
}

TEST_F(PayeeFileTest, PayeeListLines) {
  PayeeRecord record;
  record.bankCode = "3";
  record.account = std::string(" 12-34\0", 7);
  record.name = "김"_cp949;
  record.residentNo = "123456789012345";  // longer than 14: not cut
  EXPECT_EQ(DaesangLine(record),
            "3 12-34          " + "김"_cp949 + std::string(14, ' ') + "123456789012345");
  EXPECT_EQ(Trim(std::string("\0 \t x y \r\n", 10)), "x y");
}

}  // namespace
}  // namespace kovo::payee
