// The roads of the enquiry, SMS and end-of-day requests through the running server, over
// loopback with the network peer: every code a client may hand to cms_senddesc goes out and is
// acknowledged; a collection answered "0000" while an SMS id is held texts the payee; and the
// close at RecvTime sends the virtual-account totals before the close messages, also while a
// client's send request is being handed over to the main thread.

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "server/app/server_object_work.h"
#include "server/core/busy_flags.h"
#include "server/object/object_service.h"
#include "server/protocol/field_routines.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/upstream_delivery.h"

namespace kovo::app {
namespace {

// Adds one helper to the fixture, so each test can ask whether the network peer has received a
// message with a given code.
class RequestsRoadTest : public RoadFixture {
 protected:
  // Scans every code the peer has received so far and answers true on the first match, so a code
  // received twice still counts once; before anything arrives it answers false.
  bool Received(const std::string& code) const {
    for (const std::string& received : ReceivedCodes()) {
      if (received == code) return true;
    }
    return false;
  }
};

// The row for the k-th request carries number k, and the client asks for that same number. Message
// k and its acknowledgement can therefore be matched back to their row by position.
TEST_F(RequestsRoadTest, EveryCodeOfCmsSenddescSendsItsRows) {
  SetUpServer();
  // One request names its code, the table its row lives in and any columns that code needs beyond
  // the common ones RequestRow fills.
  struct Request {
    std::string code;
    const char* table;
    Row extra;
  };
  const std::vector<Request> requests = {
      {"0100100", "GICHE", {{"CFMID", "USER01"}}},
      {"0101100", "GICHE", {{"CFMID", "USER01"}}},
      {"0102100", "CMSJICHE102", {{"JuFlag", "Y"}}},
      {"0103100", "CMSJICHE103", {{"JuFlag", "Y"}}},
      {"0300400", "VAS_TRSUM", {}},
      {"0600100", "ICHERESULT", {}},
      {"0601100", "ICHERESULT_102", {}},
      {"0602100", "ICHERESULT_103", {}},
      {"0600300", "AMT_SEARCH", {}},
      {"0600600", "TA_NAME_SEARCH", {}},
      {"0700100", "TRSUM", {}},
      {"0900900", "SMS_Trans", {{"Message", "안내"_cp949}}},
      {"9000990", "TCOUNT_SEARCH", {}},
      {"0400640", "TA_ICHE_ORDER", {}},
      {"0200640", "DEPOSIT_ORDER", {}},
      {"0200970", "V_DEPOSIT_ORDER", {}},
      {"0200650", "DRAFT_ORDER", {}},
  };
  // Rows are numbered from 1, not 0, because that number doubles as the 6-digit message number
  // checked in the sent bytes.
  for (std::size_t i = 0; i < requests.size(); ++i) {
    Row row = RequestRow(requests[i].code, static_cast<int>(i + 1));
    // The extra columns are merged into the common row before the insert, so the CFMID, JuFlag and
    // Message values are present when the server reads the row.
    row.insert(requests[i].extra.begin(), requests[i].extra.end());
    Insert(requests[i].table, row);
  }
  // The core must be running before the object service starts, since the service's work is handed
  // to this core.
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running());
  core.settings().gbSmsID = "SMS0000001";  // the SMS request needs the SMS login's id
  ServerObjectWork work(core);
  object::ObjectService service(work, core.log());
  // Port 0 lets the system pick a free port; the test reads the chosen one back from
  // service.port() for the client.
  ASSERT_TRUE(service.Start(QHostAddress::LocalHost, 0));

  // All requests go through one client connection, one after another, and the vector keeps their
  // results in request order.
  const std::vector<int> answers =
      WithObjectClient(service.port(), service.token(), [&requests](object::ObjectClient& client) {
        std::vector<int> results;
        for (std::size_t i = 0; i < requests.size(); ++i) {
          const QString number = QString::number(i + 1);
          results.push_back(client.cms_senddesc(QString::fromStdString(requests[i].code), "USER01",
                                                number, number, ""));
        }
        return results;
      });
  // Every call must return 1; a single failed code fails the whole comparison.
  EXPECT_EQ(answers, std::vector<int>(requests.size(), 1));

  // One message per row, in the order asked, each acknowledged into its row.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return network_.received().size() == requests.size(); }, kWaitMs));
  // Waiting for an empty send queue as well as the peer's count ensures nothing is still queued
  // behind the last received message.
  ASSERT_TRUE(QTest::qWaitFor([&] { return core.sendQueue().empty(); }, kWaitMs));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i].code);
    const std::string& message = network_.received()[i].bytes;
    // Bytes 58 to 70 hold the 7-digit code and then the 6-digit number: for the first request,
    // "0100100" + "000001".
    EXPECT_EQ(message.substr(58, 13),
              requests[i].code + protocol::PadZero(std::to_string(i + 1), 6, false));
    // Flag "2" on a row means the network acknowledged it. The test waits for it per row because
    // acknowledgements may land after the messages are counted.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return RowOf(requests[i].table, static_cast<int>(i + 1), "sr_flag") == "2"; },
        kWaitMs));
  }
  // The service stops before the core shuts down, so no client call reaches a core that is going
  // away.
  service.Stop();
  core.ShutDown();
}

TEST_F(RequestsRoadTest, ACollectionAnsweredWhileAnSmsIdIsHeldTextsThePayee) {
  SetUpServer();
  // SMS_SU_WORKER's contents become the SMS sender's number. The expected SendTelNo "000021234567"
  // shows "02-123-4567" with its dashes removed and zero-filled on the left to 12 digits.
  Exec(
      "INSERT INTO opt (id, value, contents) VALUES ('SMS_AUTO_SU_SUCCESS', 1, ''), "
      "('SMS_SU_WORKER', 0, '02-123-4567')");
  Exec("INSERT INTO allbank (bankid, bankname) VALUES ('20', " +
       database_.connection().quote("우리은행"_cp949) + ")");
  // The payee's three phone parts "010", "1234" and "5678" join to "01012345678" and are
  // zero-filled to 12 digits, giving "001012345678". Bank 20 links to the allbank row above.
  Exec("INSERT INTO daesang (NAME, BANKNO, BANKID, TelNo_1, TelNo_2, TelNo_3) VALUES (" +
       database_.connection().quote("홍길동"_cp949) + ", '11122233344', '20', '010', '1234', " +
       "'5678')");
  Row transfer = RequestRow("0100100", 1);
  transfer["CFMID"] = "USER01";
  transfer["sr_flag"] = "2";  // sent and acknowledged earlier
  Insert("GICHE", transfer);
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running());

  // The SMS login's answer, then the collection's "0000", in one batch.
  protocol::Message login = NetworkMessage(9919100, "000009", "0000");
  // The SMS id at offset 120 is what the server must hold before the collection's answer arrives;
  // without it no SMS is sent.
  login.writeText(120, 10, "SMS0000001");
  peers::UpstreamDelivery delivery;
  // Both messages travel in one delivery, login first, so the id is already held when the "0000"
  // answer is handled.
  delivery.Deliver("127.0.0.1", recvPort_,
                   {{login.bytes(), TransferAnswer("1", "0000", "0000001234567", "  0000000")}});
  // Waiting on the code, not on the peer's count, keeps the test independent of how many other
  // messages the server sent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Received("0900900"); }, kWaitMs));

  const std::string text = "[KOVO]홍길동님우리은행계좌에서50,000원정상출금♥감사♥"_cp949;
  // RowOf joins the listed columns with '|'. TranSeqNo 1 is the SMS row's own number, not the
  // transfer's.
  EXPECT_EQ(RowOf("SMS_Trans", 1,
                  "USERID, RecvID, BankID, SendID, TranSeqNo, RecvName, RecvTelNo, SendTelNo, "
                  "Message, up_gubuncode"),
            "AUTOSMS|HELP002|00|KOVO000001|1|" + "홍길동"_cp949 + "|001012345678|000021234567|" +
                text + "|0900900");
  const std::string sms = network_.received().back().bytes;
  EXPECT_EQ(sms.substr(58, 13), "0900900000001");
  // The 66 bytes at offset 120 are: 6-digit number (6), name padded (6+10), receiver's number
  // padded to 15, sender's number padded to 15, and 14 blanks.
  EXPECT_EQ(sms.substr(120, 66), "000001" + "홍길동"_cp949 + std::string(10, ' ') +
                                     "001012345678   000021234567   " + std::string(14, ' '));
  // The text field is 80 bytes, padded with blanks; text.size() counts CP949 bytes, not
  // characters.
  EXPECT_EQ(sms.substr(186, 80), text + std::string(80 - text.size(), ' '));
  // The collection's row is completed with flag "4" and keeps the network's "0000" as its error
  // code.
  EXPECT_EQ(RowOf("GICHE", 1, "sr_flag, ErrCode"), "4|0000");
  ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf("SMS_Trans", 1, "sr_flag") == "2"; }, kWaitMs));

  // The network's answer to the SMS completes its row.
  peers::UpstreamDelivery answer;
  // The answer's number "000001" matches the SMS message's number, which lets the server find the
  // SMS_Trans row to complete.
  answer.Deliver("127.0.0.1", recvPort_, {{NetworkMessage(910900, "000001", "0000").bytes()}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf("SMS_Trans", 1, "sr_flag") == "4"; }, kWaitMs));
  EXPECT_EQ(RowOf("SMS_Trans", 1, "ErrCode, ReceiveDate, ReceiveTime"), "0000|20240305|143015");
  core.ShutDown();
}

TEST_F(RequestsRoadTest, TheCloseSendsTheTotalsFirstAlsoWhileAClientsRequestIsHandedOver) {
  // The close time "180000" passed here is the time the clock is moved to further down.
  SetUpServer("20", "180000");
  Exec(
      "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
      "('04', 'KB', 'VFIRM001', 'RECV000004', 'Y')");
  // One deposit of kind 11 (70000) and one of kind 13 (20000). The expected totals count the first
  // as a deposit and the second as a cancellation: one each.
  Exec(
      "INSERT INTO deposit (FIRMID, GUBUN, PRICE, INDATE) VALUES "
      "('VFIRM001', '11', '0000000070000', '20240305'), "
      "('VFIRM001', '13', '0000000020000', '20240305')");
  // The client later asks for this transfer, number 100, while the close is running.
  Row transfer = RequestRow("0100100", 100);
  transfer["CFMID"] = "USER01";
  Insert("GICHE", transfer);
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running());
  core.BankList.at(0).OpenStat = 'Y';  // the network answered the open
  // The one message expected here is the open, "0800100", which heads the final list of received
  // codes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCodes().size() == 1; }, kWaitMs));
  ServerObjectWork work(core);
  object::ObjectService service(work, core.log());
  ASSERT_TRUE(service.Start(QHostAddress::LocalHost, 0));

  // A client connects, then asks for its transfer while this thread serves no event: its object
  // takes the send busy flag and waits for the main thread.
  std::atomic<bool> connected = false;
  // The promise holds the client back after it connects, so the test can check the live object
  // before the request is sent.
  std::promise<void> go;
  std::shared_future<void> goSignal = go.get_future().share();
  const quint16 port = service.port();
  const QString token = QString::fromStdString(service.token());
  // The client runs on its own thread because the main thread must stay unserved. A failed
  // connection returns -9, which can never equal the expected 1.
  auto sent = std::async(std::launch::async, [&connected, goSignal, port, token] {
    object::ObjectClient client(kWaitMs);
    client.setToken(token);
    if (!client.Connect("127.0.0.1", port)) return -9;
    connected = true;
    goSignal.wait();
    return client.cms_senddesc("0100100", "USER01", "100", "100", "");
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected && service.liveObjects() == 1; }, kWaitMs));
  go.set_value();
  // A sleeping poll, unlike QTest::qWaitFor, processes no events, so the main thread cannot serve
  // the client's handover while the test waits for the busy flag.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (gbSendLock.IsFree() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(gbSendLock.IsFree());

  // The clock reaches RecvTime in that moment.
  clock_.set(QDateTime(QDate(2024, 3, 5), QTime(18, 0, 0)));
  // Calling the timer's handler directly runs the close on this thread at once, while the client's
  // request still holds the send flag.
  core.dailyClock()->Timer1Timer();
  // The totals row is built with flag "1" even though nothing can be queued yet.
  EXPECT_EQ(RowOf("VAS_TRSUM", 2, "SR_FLAG, Ibgum_Tot_gun, Ibgum_tot_money, Ibgum_cnl_gun"),
            "1|1|70000|1");
  EXPECT_TRUE(core.sendQueue().empty());  // the total waits for the client's build, the close too

  // This wait processes events, which lets the main thread finish the client's request first and
  // then send the totals and the close.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Received("0800300"); }, kWaitMs));
  EXPECT_EQ(sent.get(), 1);
  // The client's transfer goes out before the totals, and the totals before the close message.
  EXPECT_EQ(ReceivedCodes(),
            (std::vector<std::string>{"0800100", "0100100", "0300400", "0800300"}));
  const std::string total = network_.received()[2].bytes;
  // The three slices hold "VAS", the bank's RECVID, and its FIRMID followed by its BANKID.
  EXPECT_EQ(total.substr(12, 3) + total.substr(26, 10) + total.substr(48, 10),
            "VASRECV000004VFIRM00104");
  // The message number "000002" is the same number as the VAS_TRSUM row read above.
  EXPECT_EQ(total.substr(65, 6), "000002");
  // The body is the date, FIRMID, deposit count (7 digits), deposit amount (13 digits),
  // cancellation count and cancellation amount.
  EXPECT_EQ(total.substr(120, 56), std::string("20240305") + "VFIRM001" + "0000001" +
                                       "0000000070000" + "0000001" + "0000000020000");
  ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf("VAS_TRSUM", 2, "SR_FLAG") == "2"; }, kWaitMs));
  service.Stop();
  core.ShutDown();
}

}  // namespace
}  // namespace kovo::app
