#pragma once
// The server program as a process on a test database of its own: a config row whose upstream
// address is the network peer (answering the business open), one trading bank (20, FIRM0001),
// a program folder with its own ports, and the network's deposit notices. Include it only from
// tests built with KOVOSERVER_BINARY (tests/CMakeLists.txt).

#include <gtest/gtest.h>

#include <QDate>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "server/protocol/message.h"
#include "tests/peers/network_answering.h"
#include "tests/peers/upstream_peer.h"
#include "tests/support/free_ports.h"
#include "tests/support/server_program.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"
#include "tests/support/wait_for.h"

namespace kovo {

inline constexpr int kWaitMs = 20000;
inline constexpr const char* kOurId = "KOVO000001";

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(network_.Listen(upstreamPort_));
    Exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, TRANSTIME, RECVTIME, OPT, "
        "UP_TRANSPORT) VALUES ('127.0.0.1', '" +
        std::string(kOurId) + "', '" + std::to_string(upstreamPort_) + "', '" +
        std::to_string(recvPort_) + "', '000000', '000000', 'KOVO', '" +
        std::to_string(clientPort_) + "')");
    Exec(
        "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
        "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  }

  void Exec(const std::string& sql) { database_.connection().exec(sql); }
  std::string Count(const std::string& sql) { return QueryRows(database_.connection(), sql)[0]; }

  // The program listens on `port`.
  bool WaitForPort(quint16 port) {
    return WaitFor(
        [&] {
          QTcpSocket probe;
          probe.connectToHost("127.0.0.1", port);
          const bool open = probe.waitForConnected(200);
          probe.abort();
          return open;
        },
        kWaitMs);
  }
  bool WaitForReceivePort() { return WaitForPort(recvPort_); }

  // Deposit notice `number` of today, with a message number of the network's own.
  std::string Notice(int number) const {
    protocol::Message message;
    message.setService("QX2");
    message.setSendFlag('1');
    message.setSendId("NORVA");
    message.setRecvId(kOurId);
    message.setFirmId("FIRM0001");
    message.setBankId("20");
    message.writeText(58, 7, "0200300");
    message.setSeqNo(std::to_string(700000 + number));
    message.setSendDate(today_);
    message.setSendTime("090000");
    message.setResponseCode("0000");
    message.writeText(120, 8, today_);
    message.writeNumber(128, 6, std::to_string(number));
    message.writeText(134, 15, "110123456789");
    return message.bytes();
  }

  std::vector<std::string> Notices(int from, int to) const {
    std::vector<std::string> notices;
    for (int number = from; number <= to; ++number) notices.push_back(Notice(number));
    return notices;
  }

  const std::vector<quint16> ports_ = (TestCoreApplication(), FreePorts(4));
  const quint16 recvPort_ = ports_.at(0);
  const quint16 objectPort_ = ports_.at(1);
  const quint16 upstreamPort_ = ports_.at(2);
  const quint16 clientPort_ = ports_.at(3);
  const std::string today_ = QDate::currentDate().toString("yyyyMMdd").toStdString();
  TestDatabase database_;
  QTemporaryDir lockFolder_;
  ProgramFolder folder_{database_.settings(), lockFolder_.filePath("KovoServer.lock"), objectPort_};
  peers::UpstreamPeer network_;
  peers::NetworkAnswering answering_{network_, "127.0.0.1", recvPort_};
};

}  // namespace kovo
