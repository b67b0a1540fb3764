// The network's business-day messages, the answers to the server's own, and the virtual-account
// service's totals request and payee enquiry, against a test database.

#include "server/handlers/business_day_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "server/core/shared_settings.h"
#include "tests/db/control_fixture.h"

namespace kovo::handlers {
namespace {

using Method = Outcome (BusinessDayHandlers::*)(const protocol::Message&);

// A message of the network to the company (sender id NORVA00001) for bank 04, firm F04.
protocol::Message Incoming(const std::string& code, const std::string& response) {
  protocol::Message message;
  message.setService("VAS");
  message.setSendFlag('1');
  message.setSendId("NETWORK01");
  message.setRecvId(control::kNorvaId);
  message.setFirmId("F04");
  message.setBankId("04");
  message.writeText(58, 7, code);
  message.setSeqNo("000077");
  message.setSendDate("20240315");
  message.setSendTime("101500");
  message.writeText(85, 4, response);
  message.setCommonArea("COMMON AREA");
  message.writeText(120, 180, "BODY OF THE REQUEST");
  return message;
}

// The received bytes with the ids exchanged, flag '2', `code` and response "0000".
std::string Echo(const std::string& received, const std::string& code) {
  // The reply is the received message with three edits: the flag at byte 15 becomes '2', the
  // 10-byte ids at 16 and 26 trade places, and the 7-byte code at 58 and the 4-byte response at 85
  // are overwritten. Every other byte is copied unchanged, including the common area and the body
  // from 120 on.
  return received.substr(0, 15) + "2" + received.substr(26, 10) + received.substr(16, 10) +
         received.substr(36, 22) + code + received.substr(65, 20) + "0000" + received.substr(89);
}

// Each test starts with one registered record for bank 04, firm F04. The cases read and change
// that record as banks_.at(0).
class BusinessDayHandlersTest : public control::ControlFixture {
 protected:
  BusinessDayHandlersTest() { AddRecord("04", "F04", "RCV04", "VAS"); }

  void Exec(const std::string& sql) { db_.connection().exec(sql); }

  // The handlers log CP949 text, and the expectations are UTF-8 literals. Converting each line
  // here lets them compare as plain strings.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log_.lines()) lines.push_back(text::toUtf8(line));
    return lines;
  }

  SharedSettings settings_;
  int gridRefreshes_ = 0;
  // This member is declared after settings_ and gridRefreshes_, so both exist by the time the
  // callback and settings are bound. The callback only counts calls, so a test can check how often
  // a handler refreshes the grid.
  BusinessDayHandlers handlers_{services_, banks_, settings_, [this] { ++gridRefreshes_; }};
};

TEST_F(BusinessDayHandlersTest, OpenCloseAndFailureStatesAndEchoReplies) {
  // before and after are the bank's OpenStat around the call, and result is the expected done() of
  // the handler's Outcome.
  struct Case {
    const char* code;
    Method handler;
    const char* response;
    char before;
    bool result;
    char after;
    const char* replyCode;           // "" for no reply
    std::vector<std::string> lines;  // UTF-8; "{reply}" stands for the reply's header
  };
  const std::vector<Case> cases = {
      {"0800100",
       &BusinessDayHandlers::ProcRecv800100,
       "0000",
       'N',
       true,
       'Y',
       "0810100",
       {"가상계좌 개시 응답전문 : [{reply}]"}},
      {"0800100",
       &BusinessDayHandlers::ProcRecv800100,
       "0099",
       'E',
       true,
       'Y',
       "0810100",
       {"가상계좌 개시 응답전문 : [{reply}]"}},
      {"0800300",
       &BusinessDayHandlers::ProcRecv800300,
       "0000",
       'Y',
       true,
       'N',
       "0810300",
       {"가상계좌 종료 응답전문 : [{reply}]"}},
      {"0800800",
       &BusinessDayHandlers::ProcRecv800800,
       "0000",
       'Y',
       true,
       'Y',
       "0810800",
       {"{reply}"}},
      {"0600900",
       &BusinessDayHandlers::ProcRecv600900,
       "0000",
       'Y',
       true,
       'E',
       "0610900",
       {"가상계좌 장애통보 전문 수신(04) : [0600900]-[000077]",
        "가상계좌 장애통보 응답 전문 송신(04) : [{reply}]"}},
      {"0610900",
       &BusinessDayHandlers::ProcRecv610900,
       "0000",
       'Y',
       true,
       'E',
       "",
       {"가상계좌 장애통보 응답전문 수신(04) : [0610900]-[000077]"}},
      {"0810100", &BusinessDayHandlers::ProcRecv810100, "0000", 'N', true, 'Y', "", {}},
      {"0810100", &BusinessDayHandlers::ProcRecv810100, "    ", 'N', true, 'Y', "", {}},
      {"0810100", &BusinessDayHandlers::ProcRecv810100, "0001", 'N', false, 'N', "", {}},
      {"0811100",
       &BusinessDayHandlers::ProcRecv811100,
       "0000",
       'E',
       true,
       'Y',
       "",
       {"국민 가상재개시 응답전문 수신:[0000]"}},
      {"0811100",
       &BusinessDayHandlers::ProcRecv811100,
       "    ",
       'E',
       false,
       'E',
       "",
       {"국민 가상재개시 응답전문 수신:[    ]"}},
      {"0810300", &BusinessDayHandlers::ProcRecv810300, "0001", 'Y', true, 'N', "", {}},
  };
  // The startcms rows, the log, the queue and the arm count are all reset here. Without that, a
  // case would see the rows, replies and log lines left by the case before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " [" + c.response + "]");
    Exec("DELETE FROM startcms");
    log_.clear();
    queue_.Clear();
    armed_ = 0;
    banks_.at(0).OpenStat = c.before;
    const protocol::Message message = Incoming(c.code, c.response);

    EXPECT_EQ((handlers_.*c.handler)(message).done(), c.result);

    EXPECT_EQ(banks_.at(0).OpenStat, c.after);
    // An empty replyCode means the handler must queue nothing. Otherwise the expected reply is
    // built from the exact bytes that were handed in.
    const std::string reply = *c.replyCode ? Echo(message.bytes(), c.replyCode) : "";
    EXPECT_EQ(Queued(),
              *c.replyCode ? std::vector<std::string>{reply} : std::vector<std::string>{});
    // A queued echo reply must arm the link exactly once, and a case with no reply must not arm
    // it.
    EXPECT_EQ(armed_, *c.replyCode ? 1 : 0);
    std::vector<std::string> lines;
    for (std::string line : c.lines) {
      const auto at = line.find("{reply}");
      // 7 is the length of "{reply}". The placeholder becomes the reply's first 120 bytes, which
      // is its header without the body, converted to UTF-8 like the log.
      if (at != std::string::npos) line.replace(at, 7, text::toUtf8(reply.substr(0, 120)));
      lines.push_back(line);
    }
    EXPECT_EQ(LogLines(), lines);
    // Only a change to open is written for the day.
    const bool opened = c.after == 'Y' && c.before != 'Y';
    EXPECT_EQ(Rows("SELECT BANKID, FIRMID, OPENSTAT FROM startcms"),
              opened ? std::vector<std::string>{"04|F04|Y"} : std::vector<std::string>{});
  }
}

TEST_F(BusinessDayHandlersTest, EveryStateHandlerRefreshesTheGridOnceAndTheCheckDoesNot) {
  const Method stateHandlers[] = {
      &BusinessDayHandlers::ProcRecv800100, &BusinessDayHandlers::ProcRecv800300,
      &BusinessDayHandlers::ProcRecv600900, &BusinessDayHandlers::ProcRecv610900,
      &BusinessDayHandlers::ProcRecv810100, &BusinessDayHandlers::ProcRecv811100,
      &BusinessDayHandlers::ProcRecv810300};
  // Every handler gets the same open message, so the count depends only on which handler runs, not
  // on the code inside the message.
  for (const Method handler : stateHandlers) {
    gridRefreshes_ = 0;
    EXPECT_TRUE((handlers_.*handler)(Incoming("0800100", "0000")));
    EXPECT_EQ(gridRefreshes_, 1);
  }
  gridRefreshes_ = 0;
  EXPECT_TRUE(handlers_.ProcRecv800800(Incoming("0800800", "0000")));
  EXPECT_EQ(gridRefreshes_, 0);
}

// The open's re-requests of the previous business day go out ahead of its reply.
// All of them are owed to the network: the reply goes ahead of the re-requests.
TEST_F(BusinessDayHandlersTest, AnOpenQueuesThePreviousDaysReRequestsAndItsReply) {
  banks_.at(0).BankID = "21";  // bank 04 never has its notices asked for again
  // This row records bank 21's previous day, 20240314, as still 'N', one day before the open's
  // send date of 20240315.
  Exec(
      "INSERT INTO startcms (BANKID, FIRMID, RECEIVEDATE, OPENSTAT) VALUES "
      "('21', 'F04', '20240314', 'N')");
  protocol::Message open = Incoming("0800100", "0000");
  open.setBankId("21");

  EXPECT_TRUE(handlers_.ProcRecv800100(open));

  // The 0810100 reply is queued first, followed by four re-requests for the previous day, all for
  // bank 21.
  EXPECT_EQ(QueuedKinds(), (std::vector<std::string>{"21:0810100", "21:0200640", "21:0200970",
                                                     "21:0200650", "21:0400640"}));
  EXPECT_EQ(queue_.requestCount(), 0u);
}

TEST_F(BusinessDayHandlersTest, TotalsAnswerCountsTheFirmsDepositsAndCancellationsOfTheDate) {
  // With 6 stored for 20240315, the reply is expected to carry sequence 000007.
  Exec("INSERT INTO descalloc VALUES (6, '20240315')");
  Exec(
      "INSERT INTO deposit (BANKID, FIRMID, DEPOSIT_SENDDATE, ORG_SEQNO, GUBUN, PRICE, INDATE) "
      "VALUES "
      "('04', 'F04', '20240315', '000001', '11', '0000000010000', '20240314'), "
      "('04', 'F04', '20240315', '000002', '12', '0000000005000', '20240314'), "
      "('04', 'F04', '20240315', '000003', '13', '0000000000700', '20240314'), "
      "('04', 'F04', '20240315', '000004', '14', '0000000000300', '20240314'), "
      "('04', 'F04', '20240315', '000005', '11', '4000000000001', '20240314'), "
      "('04', 'F04', '20240315', '000006', '21', '0000000000009', '20240314'), "  // not counted
      "('04', 'F05', '20240315', '000007', '11', '0000000000009', '20240314'), "  // other firm
      "('04', 'F04', '20240315', '000008', '11', '0000000000009', '20240313')");  // other day
  // The body starts with the date to total, 20240314, followed by 8 more bytes. Those bytes are
  // copied back into the answer.
  protocol::Message request = Incoming("0300400", "    ");
  request.writeText(120, 180, "20240314INST0001");
  clock_.advanceSeconds(5);

  EXPECT_TRUE(handlers_.ProcRecv300400(request));

  const std::string m = request.bytes();
  // Deposits are GUBUN 11 and 12: 10000 + 5000 + 4000000000001 = 4000000015001 over 3 rows.
  // Cancellations are 13 and 14: 700 + 300 = 1000 over 2 rows. GUBUN 21, firm F05 and INDATE
  // 20240313 are left out. Each pair is a 7-digit count and a 13-digit amount. The three remaining
  // pairs are zero, and 64 blanks end the message.
  const std::string expected = m.substr(0, 15) + "2" + m.substr(26, 10) + m.substr(16, 10) +
                               m.substr(36, 22) + "0310400" + "000007" + "20240315" + "102035" +
                               "0000" + m.substr(89, 31) + "20240314INST0001" + "0000003" +
                               "4000000015001" + "0000002" + "0000000001000" +
                               "0000000"
                               "0000000000000"
                               "0000000"
                               "0000000000000"
                               "0000000"
                               "0000000000000" +
                               std::string(64, ' ');
  EXPECT_EQ(Queued(), std::vector<std::string>{expected});
  EXPECT_EQ(armed_, 0);  // the dispatcher arms the link for this one
  EXPECT_EQ(LogLines(),
            std::vector<std::string>{"가상계좌 거래집계 전문 수신 : [0300400]-[000077]"});

  // A firm without deposits that day: every count and amount zero.
  queue_.Clear();
  // Only the 8-byte date is overwritten, so INST0001 stays in place. The five count-and-amount
  // pairs, 100 bytes from offset 136, must then be all zeros.
  request.writeText(120, 8, "20240101");
  EXPECT_TRUE(handlers_.ProcRecv300400(request));
  ASSERT_EQ(queue_.size(), 1u);
  EXPECT_EQ(queue_.at(0).bytes().substr(136, 100), std::string(100, '0'));
}

TEST_F(BusinessDayHandlersTest, TotalsThatDoNotFitTheirFieldsAreNotAnswered) {
  // 9999999999999 + 1 = 10000000000000. That is 14 digits, one more than the 13-digit amount field
  // can hold.
  Exec(
      "INSERT INTO deposit (BANKID, FIRMID, DEPOSIT_SENDDATE, ORG_SEQNO, GUBUN, PRICE, INDATE) "
      "VALUES ('04', 'F04', '20240315', '000001', '11', '9999999999999', '20240314'), "
      "('04', 'F04', '20240315', '000002', '11', '0000000000001', '20240314')");
  protocol::Message request = Incoming("0300400", "    ");
  request.writeText(120, 8, "20240314");

  // On that overflow the handler fails, queues nothing and only logs the sum.
  EXPECT_FALSE(handlers_.ProcRecv300400(request));

  EXPECT_TRUE(queue_.empty());
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Virtual-account totals not answered, deposit "
                                                 "amount does not fit its field : "
                                                 "[10000000000000]"});
}

TEST_F(BusinessDayHandlersTest, PayeeEnquiryIsAnsweredWithTheConfiguredHolderName) {
  const protocol::Message enquiry = Incoming("0300300", "    ");

  // With no holder name set, the enquiry is logged as code plus sequence number (0300300 then
  // 000077), a second line notes that no answer is configured, and nothing is queued.
  EXPECT_FALSE(handlers_.ProcRecv300300(enquiry));
  EXPECT_TRUE(queue_.empty());
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"수취인조회 전문수신 : 0300300000077",
                                      "수취인조회 응답 미설정 : 응답전문 송신하지않음"}));

  log_.clear();
  settings_.gbVACCT_RESP_RECVER = "홍길동"_cp949;
  EXPECT_TRUE(handlers_.ProcRecv300300(enquiry));
  std::string expected = Echo(enquiry.bytes(), "0310300");
  // The name goes into the 20 bytes at 144. The CP949 name takes 6 bytes, followed by 14 blanks.
  expected.replace(144, 20, "홍길동"_cp949 + std::string(14, ' '));
  EXPECT_EQ(Queued(), std::vector<std::string>{expected});
  EXPECT_EQ(armed_, 1);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"수취인조회 전문수신 : 0300300000077"});
}

// The name field holds 20 bytes: a name cut there leaves out the character the cut would split
// and blank-fills its place; a byte of the stored name that is no whole character is blanked.
TEST_F(BusinessDayHandlersTest, PayeeEnquiryAnswerNeverHoldsHalfACharacter) {
  struct Case {
    const char* name;
    std::string holder;
    std::string field;  // 144/20
  };
  // Ten two-byte syllables fill the 20-byte field exactly, with no padding.
  const std::string ten = "가나다라마바사아자차"_cp949;  // 20 bytes
  // Traced by bytes: "A" plus ten syllables is 21 bytes, so the tenth syllable cannot fit and is
  // blanked, leaving 1 + 18 + 1. For the stray bytes, the lone bytes at each end and the byte
  // before "A", which pairs with no following byte, each become one blank. That gives " 홍 A ", 6
  // bytes, then 14 blanks.
  const Case cases[] = {
      {"exactly 20 bytes", ten, ten},
      {"cut inside the 11th character", "A" + ten, "A" + ten.substr(0, 18) + " "},
      {"cut inside an extended syllable", "ABCDEFGHIJKLMNOPQRS" + "똠"_cp949,
       "ABCDEFGHIJKLMNOPQRS "},
      {"extended syllables kept", "똠방각하"_cp949, "똠방각하"_cp949 + std::string(12, ' ')},
      {"stored with half a character at the end", "홍길동"_cp949 + "\xB5",
       "홍길동"_cp949 + std::string(14, ' ')},
      {"stored with half a character in the 20th byte", "ABCDEFGHIJKLMNOPQRS\xB0",
       "ABCDEFGHIJKLMNOPQRS "},
      {"stray bytes inside", "\x80" + "홍"_cp949 + "\xC8" + "A\xFF",
       " " + "홍"_cp949 + " A " + std::string(14, ' ')},
  };
  const protocol::Message enquiry = Incoming("0300300", "    ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    queue_.Clear();
    settings_.gbVACCT_RESP_RECVER = c.holder;

    EXPECT_TRUE(handlers_.ProcRecv300300(enquiry));

    const std::vector<std::string> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].substr(144, 20), c.field);
    // Everything after the name field is the enquiry's own bytes, so truncation and padding never
    // spill past offset 164.
    EXPECT_EQ(queued[0].substr(164), enquiry.bytes().substr(164));
  }
}

}  // namespace
}  // namespace kovo::handlers
