/*
 * Tests the 300-byte fixed-width protocol message: how it is built from bytes, how header fields
 * are read and written at fixed offsets, how each field kind fits a value, and how out-of-range
 * access fails. It also tests the reply rule that turns a request into an answer, and the field
 * tables that write a whole message from column values and read it back. A message is always 300
 * bytes; a value is fitted to its field's width by its kind, and a write never spills into a
 * neighbouring field.
 */
#include "server/protocol/message.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/text.h"
#include "server/protocol/field_table.h"
#include "server/protocol/reply_rule.h"

namespace kovo::protocol {
namespace {

// A request header written out by hand, field by field, and a body of 180 'B's.
std::string SampleBytes() {
  // The offsets add up field by field: reserved 0–11, service 12, flag 15, SendID 16, RecvID 26,
  // reserved 36–47, FirmID 48, BankID 56, code 58, SeqNo 65, date 71, time 79, response 85, common
  // area 89–119, body 120–299. That comes to 300 bytes.
  return std::string(12, ' ') + "QX2" + "1" + "SENDER0001" + "RECVER0002" + std::string(12, ' ') +
         "FIRM0001" + "20" + "0800100" + "000123" + "20240131" + "093000" + "    " +
         "COMMON-AREA-31-BYTES-123456789U" + std::string(180, 'B');
}

TEST(MessageTest, BlankMessageIs300Blanks) { EXPECT_EQ(Message().bytes(), std::string(300, ' ')); }

TEST(MessageTest, OnlyExactly300BytesMakeAMessage) {
  const std::string bytes = SampleBytes();
  ASSERT_EQ(bytes.size(), 300u);
  // Both factories take exactly 300 bytes: 299, 301 and an empty string all give no message.
  for (const auto& make : {&Message::fromBytes, &Message::fromReceived}) {
    EXPECT_TRUE(make(bytes).has_value());
    EXPECT_FALSE(make(bytes.substr(0, 299)).has_value());
    EXPECT_FALSE(make(bytes + " ").has_value());
    EXPECT_FALSE(make("").has_value());
  }
}

TEST(MessageTest, ReceivedNulBytesReadAsBlanks) {
  std::string received = SampleBytes();
  std::string expected = received;
  // The positions reach the first byte, inside SendID, the start of the response code, the body
  // and the last byte. fromReceived turns each NUL into a blank, while fromBytes keeps it.
  for (std::size_t pos : {0u, 20u, 85u, 150u, 299u}) {
    received[pos] = '\0';
    expected[pos] = ' ';
  }
  EXPECT_EQ(Message::fromReceived(received)->bytes(), expected);
  // Built messages are taken as they are.
  EXPECT_EQ(Message::fromBytes(received)->bytes(), received);
}

TEST(MessageTest, HeaderFieldsSitAtTheirOffsets) {
  const Message received = *Message::fromBytes(SampleBytes());
  EXPECT_EQ(received.service(), "QX2");
  EXPECT_EQ(received.sendFlag(), '1');
  EXPECT_EQ(received.sendId(), "SENDER0001");
  EXPECT_EQ(received.recvId(), "RECVER0002");
  EXPECT_EQ(received.firmId(), "FIRM0001");
  EXPECT_EQ(received.bankId(), "20");
  EXPECT_EQ(received.messageCode(), "0800100");
  EXPECT_EQ(received.messageCodeNumber(), 800100);
  EXPECT_EQ(received.seqNo(), "000123");
  EXPECT_EQ(received.sendDate(), "20240131");
  EXPECT_EQ(received.sendTime(), "093000");
  EXPECT_EQ(received.responseCode(), "    ");
  EXPECT_EQ(received.commonArea(), "COMMON-AREA-31-BYTES-123456789U");
  // The kind is the last byte of the 31-byte common area, offset 119, so it overlaps commonArea().
  EXPECT_EQ(received.missingNoticeKind(), 'U');

  // The setters write the same bytes into a blank message, fitting each value to its kind.
  Message built;
  built.setService("QX2");
  built.setSendFlag('1');
  built.setSendId("SENDER0001");
  built.setRecvId("RECVER0002");
  built.setFirmId("FIRM0001");
  built.setBankId("20");
  // Numbers are zero-padded on the left: 800100 becomes "0800100", and "123" on the next line
  // becomes "000123".
  built.setMessageCode(800100);
  built.setSeqNo("123");
  built.setSendDate("20240131");
  built.setSendTime("093000");
  // Only 30 bytes are given; setMissingNoticeKind supplies byte 119, the 'U'.
  built.setCommonArea("COMMON-AREA-31-BYTES-123456789");
  built.setMissingNoticeKind('U');
  built.writeText(120, 180, std::string(180, 'B'));
  EXPECT_EQ(built.bytes(), SampleBytes());
}

// Text is cut or blank-padded on the right: 15 bytes become 10 and "F1" becomes "F1" plus six
// blanks. A number longer than its field keeps its leading digits, so "1234567" becomes "123456".
TEST(MessageTest, SettersFitValuesToTheirFields) {
  Message message;
  message.setSendId("TOO-LONG-SENDER");
  message.setSeqNo("1234567");
  message.setFirmId("F1");
  EXPECT_EQ(message.sendId(), "TOO-LONG-S");
  EXPECT_EQ(message.read(26, 10), std::string(10, ' '));  // nothing spilled into RecvID
  EXPECT_EQ(message.seqNo(), "123456");
  EXPECT_EQ(message.firmId(), "F1      ");
  EXPECT_EQ(message.bytes().size(), 300u);
}

// Any byte that is not a digit, including a blank or a decimal point, makes the whole code read as
// 0.
TEST(MessageTest, MessageCodeThatIsNoNumberReadsAsZero) {
  for (const char* code : {"01A0100", "       ", "0100.00"}) {
    Message message;
    message.writeText(58, 7, code);
    EXPECT_EQ(message.messageCodeNumber(), 0) << code;
  }
}

TEST(MessageTest, WritesEachFieldKind) {
  struct Case {
    FieldKind kind;
    int width;
    std::string value;
    std::string expected;
  };
  // kTextWhole does not split a two-byte CP949 character: "A가나" is 5 bytes, so width 4 keeps "A가"
  // and pads one blank. kShiftWrapped puts 0x0E and 0x0F around the text and pads inside them: 1 +
  // 2 + 4 blanks + 1 = 8.
  const Case cases[] = {
      {FieldKind::kText, 6, "AB", "AB    "},
      {FieldKind::kText, 2, "ABCD", "AB"},
      {FieldKind::kTextWhole, 4, "A가나"_cp949, "A" + "가"_cp949 + " "},
      {FieldKind::kTextWhole, 5, "A가나"_cp949, "A가나"_cp949},
      {FieldKind::kTextRight, 7, "100100", " 100100"},
      {FieldKind::kNumber, 6, "42", "000042"},
      {FieldKind::kNumber, 3, "12345", "123"},
      {FieldKind::kFixed, 4, "", "    "},
      {FieldKind::kRaw, 6, "093000", "093000"},
      {FieldKind::kShiftWrapped, 8, "가"_cp949, "\x0E" + "가"_cp949 + "    \x0F"},
  };
  for (const Case& c : cases) {
    Message message;
    ASSERT_TRUE(message.write(200, c.width, c.kind, c.value)) << c.expected;
    EXPECT_EQ(message.read(200, c.width), c.expected);
    // The bytes before offset 200 and after the field must stay blank, which proves no kind writes
    // outside its width.
    EXPECT_EQ(message.read(0, 200) + message.read(200 + c.width, 100 - c.width),
              std::string(300 - c.width, ' '));
  }
}

TEST(MessageTest, RawValueOfAnotherWidthIsRefusedAndLeavesTheMessage) {
  Message message;
  // A raw value must match the width exactly, here 5 and 7 bytes against 6. Width 1 cannot hold
  // both shift bytes and the text. Each refused write leaves the bytes blank.
  EXPECT_FALSE(message.write(79, 6, FieldKind::kRaw, "09300"));
  EXPECT_FALSE(message.write(79, 6, FieldKind::kRaw, "0930000"));
  EXPECT_FALSE(message.write(79, 1, FieldKind::kShiftWrapped, "AB"));
  EXPECT_EQ(message.read(79, 6), "      ");
}

TEST(MessageTest, RangeOutsideTheMessageThrows) {
  Message message;
  // A range is refused when it starts below 0 or ends past 300, as 295 + 6 does. Ending exactly at
  // 300 is allowed, as the read below shows.
  EXPECT_THROW(message.read(295, 6), std::out_of_range);
  EXPECT_THROW(message.read(-1, 2), std::out_of_range);
  EXPECT_THROW(message.writeText(299, 2, "AB"), std::out_of_range);
  EXPECT_THROW((void)message.write(300, 1, FieldKind::kText, "A"), std::out_of_range);
  EXPECT_EQ(message.read(295, 5), "     ");
  EXPECT_EQ(message.bytes().size(), 300u);
}

TEST(ReplyRuleTest, AnswerCodeTurnsTheThirdDigit) {
  // In seven-digit form the third digit becomes 1: 0100100 becomes 0110100 and 9000990 becomes
  // 9010990. A code whose third digit is already 1 is returned unchanged.
  const std::pair<int, int> cases[] = {
      {100100, 110100},   {200300, 210300}, {800100, 810100},
      {9000990, 9010990}, {110100, 110100},  // already an answer
  };
  for (const auto& [code, answer] : cases) EXPECT_EQ(AnswerCode(code), answer) << code;
}

TEST(ReplyRuleTest, ReplyToOpenRequestSwapsIdsAndKeepsTheRest) {
  const Message request = *Message::fromBytes(SampleBytes());
  const Message reply = MakeReply(request);

  EXPECT_EQ(reply.messageCode(), "0810100");
  EXPECT_EQ(reply.sendFlag(), '2');
  EXPECT_EQ(reply.responseCode(), "0000");
  EXPECT_EQ(reply.recvId(), "SENDER0001");
  EXPECT_EQ(reply.sendId(), "RECVER0002");
  // Everything but flag, ids, code and response code is as received.
  const std::pair<int, int> kept[] = {{0, 15}, {36, 22}, {65, 20}, {89, 211}};
  for (const auto& [offset, width] : kept) {
    EXPECT_EQ(reply.read(offset, width), request.read(offset, width)) << offset;
  }
}

// A transfer-result enquiry laid out as a table: request header, then body.
constexpr std::array<MessageField, 17> kEnquiryLayout = {{
    header::kReservedFront,
    header::kService,
    {"", 15, 1, FieldKind::kFixed, "1"},
    header::kSendId,
    header::kRecvId,
    header::kReservedMiddle,
    header::kFirmId,
    header::kBankId,
    {"", 58, 7, FieldKind::kFixed, "0600100"},
    header::kSeqNo,
    {"SendDate", 71, 8, FieldKind::kRaw},
    {"SendTime", 79, 6, FieldKind::kRaw},
    {"", 85, 4, FieldKind::kFixed},
    header::kCommonArea,
    {"Iche_SendDate", 120, 8, FieldKind::kText},
    {"Org_SeqNo", 128, 6, FieldKind::kNumber},
    {"", 134, 166, FieldKind::kFixed},
}};
// The widths sum to 300 without gaps: 12+3+1+10+10+12+8+2+7+6+8+6+4+31+8+6+166.
static_assert(IsContiguousLayout(kEnquiryLayout, 0, Message::kSize));

// Field A ends at 128 but B starts at 129, leaving a one-byte gap.
constexpr MessageField kGap[] = {{"A", 120, 8, FieldKind::kText},
                                 {"B", 129, 171, FieldKind::kText}};
static_assert(!IsContiguousLayout(kGap, 120, 300));
// The literal "X" is shorter than its 180-byte width, so the layout is rejected.
constexpr MessageField kLiteralTooShort[] = {{"", 120, 180, FieldKind::kFixed, "X"}};
static_assert(!IsContiguousLayout(kLiteralTooShort, 120, 300));
// Two bytes leave no room inside the shift bytes, so this layout is rejected.
constexpr MessageField kNarrowWrap[] = {{"Name", 120, 2, FieldKind::kShiftWrapped}};
static_assert(!IsContiguousLayout(kNarrowWrap, 120, 122));

class FieldTableTest : public ::testing::Test {
 protected:
  // std::less<> allows lookup by std::string_view without building a std::string.
  std::map<std::string, std::string, std::less<>> row_ = {
      {"Service", "QX2"},       {"SendID", "SENDER0001"},
      {"RecvID", "RECVER0002"}, {"FirmID", "FIRM0001"},
      {"BankID", "20"},         {"SeqNo", "123"},
      {"SendDate", "20240131"}, {"SendTime", "093000"},
      {"COMMON_DUMMY", ""},     {"Iche_SendDate", "20240130"},
      {"Org_SeqNo", "77"},
  };
  ColumnValues values() const {
    // The lambda captures this, so later changes to row_, as in
    // RawValueOfWrongLengthChangesTheLength, are seen.
    return [this](std::string_view column) { return row_.find(column)->second; };
  }
  static std::string expected() {
    // The fixed flag "1" and code "0600100" come from the layout rather than from row_. The
    // response code and the empty COMMON_DUMMY together make 35 blanks. "77" is zero-padded to
    // "000077".
    return std::string(12, ' ') + "QX2" + "1" + "SENDER0001" + "RECVER0002" + std::string(12, ' ') +
           "FIRM0001" + "20" + "0600100" + "000123" + "20240131" + "093000" +
           std::string(4 + 31, ' ') + "20240130" + "000077" + std::string(166, ' ');
  }
};

TEST_F(FieldTableTest, AssembleAndFillGiveTheSameMessage) {
  const std::string assembled = AssembleFields(kEnquiryLayout, values());
  EXPECT_EQ(assembled, expected());

  Message filled;
  ASSERT_TRUE(FillFields(filled, kEnquiryLayout, values()));
  EXPECT_EQ(filled.bytes(), expected());
}

TEST_F(FieldTableTest, RawValueOfWrongLengthChangesTheLength) {
  row_["SendTime"] = "09300";
  // AssembleFields only joins the fitted values, so a 5-byte raw time yields 299 bytes, which
  // fromBytes refuses.
  const std::string assembled = AssembleFields(kEnquiryLayout, values());
  EXPECT_EQ(assembled.size(), 299u);
  EXPECT_FALSE(Message::fromBytes(assembled).has_value());

  row_["SendTime"] = "0930001";
  EXPECT_EQ(AssembleFields(kEnquiryLayout, values()).size(), 301u);

  Message message;
  // FillFields refuses the whole table and leaves the message equal to a blank one, with no
  // partial write.
  EXPECT_FALSE(FillFields(message, kEnquiryLayout, values()));
  EXPECT_EQ(message, Message());
}

TEST_F(FieldTableTest, ReadFieldsGivesBytesInTableOrder) {
  const Message message = *Message::fromBytes(expected());
  // One entry per table row, unnamed fixed fields included, each holding the bytes as they sit in
  // the message.
  const std::vector<FieldValue> read = ReadFields(message, kEnquiryLayout);
  ASSERT_EQ(read.size(), kEnquiryLayout.size());
  EXPECT_EQ(read[1].column, "Service");
  EXPECT_EQ(read[1].value, "QX2");
  EXPECT_EQ(read[9].value, "000123");
  EXPECT_EQ(read[13].value, std::string(31, ' '));
  EXPECT_EQ(read[15].column, "Org_SeqNo");
  EXPECT_EQ(read[15].value, "000077");
}

}  // namespace
}  // namespace kovo::protocol
