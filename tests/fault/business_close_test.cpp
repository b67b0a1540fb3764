// The server program reaches its daily close while something holds it up: another session
// locks a table the day's totals need, or the network reads what is sent and closes without
// acknowledging it. Once that is over, the virtual-account bank's totals (0300400, with its
// VAS_TRSUM row) and the close of every bank (0800300) reach the network, each under the one
// number it was given, the totals before that bank's close, and the network's answers close the
// banks.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "server/object/client/object_client.h"
#include "server/object/client/server_locator.h"
#include "tests/fault/program_fixture.h"

namespace kovo {
namespace {

constexpr int kCloseInSeconds = 8;  // start-up and the banks' opens come first
constexpr int kHoldPastCloseMs = 3000;
constexpr int kCloseWaitMs = 40000;

enum class Fault { kTotalsTableLocked, kDepositsLocked, kSilentNetwork };

struct Case {
  const char* name;
  Fault fault;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BusinessCloseTest : public ProgramFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    Exec(
        "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
        "('04', 'KOOKMIN', 'FIRM0004', 'RECV000004', 'Y')");
    Exec(
        "INSERT INTO deposit (FIRMID, GUBUN, PRICE, INDATE) VALUES ('FIRM0004', '11', "
        "'0000000010000', '" +
        today_ + "')");
    IniFile ini(folder_.path().toStdString() + "/config.ini");
    ini.writeString("LIMITS", "DB_LOCK_WAIT_TIME", "1");
    ini.writeString("OPTION", "SEND_SOCK_TIME", "300");
  }

  // Each message the network received with code `code`, as "bank:number", in order.
  std::vector<std::string> Received(const std::string& code) const {
    std::vector<std::string> received;
    for (const auto& message : network_.received()) {
      if (message.bytes.substr(58, 7) == code) {
        received.push_back(message.bytes.substr(56, 2) + ":" + message.bytes.substr(65, 6));
      }
    }
    return received;
  }
  // When the network first received `code` for `bank`; -1: never.
  qint64 FirstReceivedNs(const std::string& code, const std::string& bank) const {
    for (const auto& message : network_.received()) {
      if (message.bytes.substr(58, 7) == code && message.bytes.substr(56, 2) == bank) {
        return message.receivedNs;
      }
    }
    return -1;
  }

  // The bank's open state as the server holds it ("Y", "N"); empty when it cannot be asked.
  std::string OpenState(const QString& bank, const QString& firm) {
    object::ObjectClient client(kWaitMs);
    if (!object::ConnectToObjectService(client, folder_.objectService(), nullptr)) return {};
    try {
      return client.Get_BankState(bank, firm, 1).toStdString();
    } catch (const std::exception&) {
      return {};
    }
  }
  bool BanksAre(const std::string& state) {
    return OpenState("04", "FIRM0004") == state && OpenState("20", "FIRM0001") == state;
  }
};

TEST_P(BusinessCloseTest, TheDaysTotalsAndCloseGoOnceWhatHeldThemIsOver) {
  const QTime closeAt = QTime::currentTime().addSecs(kCloseInSeconds);
  if (closeAt < QTime::currentTime()) GTEST_SKIP() << "the close would fall on the next day";
  Exec("UPDATE config SET RECVTIME = '" + closeAt.toString("hhmmss").toStdString() + "'");

  auto server = folder_.start();
  ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
  ASSERT_TRUE(WaitFor([&] { return BanksAre("Y"); }, kWaitMs)) << folder_.logText();
  ASSERT_GT(QTime::currentTime().msecsTo(closeAt), 1000) << "the opens took until the close";

  // The fault begins before the close and lasts past it.
  db::Connection holder(database_.settings());
  holder.setReconnect(false);
  holder.connect();
  switch (GetParam().fault) {
    case Fault::kTotalsTableLocked:
      holder.exec("LOCK TABLES VAS_TRSUM WRITE");
      break;
    case Fault::kDepositsLocked:
      holder.exec("LOCK TABLES DEPOSIT WRITE");
      break;
    case Fault::kSilentNetwork: {
      peers::UpstreamPeer::AckBehaviour silent;
      silent.acknowledge = false;
      network_.setAckBehaviour(silent);
      break;
    }
  }
  QTest::qWait(QTime::currentTime().msecsTo(closeAt) + kHoldPastCloseMs);
  if (GetParam().fault == Fault::kSilentNetwork) {
    // Each was sent and not acknowledged before the network answers again.
    ASSERT_TRUE(WaitFor(
        [&] { return !Received("0300400").empty() && Received("0800300").size() >= 2; }, kWaitMs));
    network_.setAckBehaviour({});
  } else {
    ASSERT_TRUE(folder_.waitForCount("Lock wait timeout exceeded", 1)) << folder_.logText();
    holder.exec("UNLOCK TABLES");
  }
  const qint64 overNs = network_.elapsedNs();

  ASSERT_TRUE(WaitFor([&] { return BanksAre("N"); }, kCloseWaitMs)) << folder_.logText();
  ASSERT_TRUE(
      WaitFor([&] { return Count("SELECT GROUP_CONCAT(SR_FLAG) FROM vas_trsum") == "2"; }, kWaitMs))
      << folder_.logText();

  // One total and one close per bank, each under one number, the total before its bank's close.
  const std::string totals =
      Count("SELECT CONCAT(BANKID, ':', LPAD(SEQNO, 6, '0')) FROM vas_trsum");
  std::map<std::string, int> totalsSent;
  for (const std::string& sent : Received("0300400")) ++totalsSent[sent];
  std::map<std::string, int> closesSent;
  for (const std::string& sent : Received("0800300")) ++closesSent[sent.substr(0, 2)];
  ASSERT_EQ(totalsSent.size(), 1u);
  EXPECT_EQ(totalsSent.begin()->first, totals);
  EXPECT_EQ(closesSent.size(), 2u);
  if (GetParam().fault == Fault::kSilentNetwork) {
    // Sent again until acknowledged.
    EXPECT_GE(totalsSent.begin()->second, 2);
    for (const auto& [bank, times] : closesSent) EXPECT_GE(times, 2) << bank;
  } else {
    EXPECT_EQ(totalsSent.begin()->second, 1);
    for (const auto& [bank, times] : closesSent) EXPECT_EQ(times, 1) << bank;
    EXPECT_GT(FirstReceivedNs("0300400", "04"), overNs);
    // The line names the error, the bank and all that waits.
    EXPECT_EQ(folder_.count("0300400 of bank 04 firm FIRM0004 waits : 1205 Lock wait timeout "
                            "exceeded; try restarting transaction : waiting 0300400 of bank 04 "
                            "firm FIRM0004, 0800300 of bank 04 firm FIRM0004, 0800300 of bank 20 "
                            "firm FIRM0001 : tried again in "),
              folder_.count("waits : "));
    EXPECT_GE(folder_.count("waits : "), 1);
  }
  EXPECT_LT(FirstReceivedNs("0300400", "04"), FirstReceivedNs("0800300", "04"));
  // Two opens, the total and two closes: no number taken twice.
  EXPECT_EQ(Count("SELECT maxdescno FROM descalloc"), "5");

  server->terminate();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Faults, BusinessCloseTest,
                         ::testing::Values(Case{"TotalsTableLocked", Fault::kTotalsTableLocked},
                                           Case{"DepositsLocked", Fault::kDepositsLocked},
                                           Case{"SilentNetwork", Fault::kSilentNetwork}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kovo
