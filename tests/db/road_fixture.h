#pragma once
// The running server over loopback, for tests of a whole road: a test database with a config
// row whose upstream address is the network peer, config.ini in a program folder of its own, a
// set clock, scripted dialogs, the network peer listening, and an object-service client on a
// thread of its own.

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/object/client/object_client.h"
#include "server/protocol/message.h"
#include "tests/peers/upstream_peer.h"
#include "tests/support/free_ports.h"
#include "tests/support/network_message.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::app {

inline constexpr int kWaitMs = 10000;
inline constexpr const char* kToday = "20240305";  // the set clock's day

// A message of the network to the server: the header as the network fills it, blank body.
inline protocol::Message NetworkMessage(int code, const std::string& seqNo,
                                        const std::string& response) {
  return kovo::NetworkMessage(code, seqNo, {.sendDate = kToday, .response = response});
}

inline constexpr const char* kOurId = "KOVO000001";  // the config row's sender id

// A message of the network to the company, sent unasked, for firm FIRM0001 of `bank`.
inline protocol::Message FromNetwork(const std::string& code, const std::string& bank,
                                     const std::string& service, const std::string& seqNo) {
  protocol::Message message;
  message.setService(service);
  message.setSendFlag('1');
  message.setSendId("NORVA");
  message.setRecvId(kOurId);
  message.setFirmId("FIRM0001");
  message.setBankId(bank);
  message.writeText(58, 7, code);
  message.setSeqNo(seqNo);
  message.setSendDate(kToday);
  message.setSendTime("143000");
  message.setResponseCode("0000");
  return message;
}

// Deposit notice `number` of today for bank 20, with a message number of the network's own.
inline std::string DepositNotice(int number) {
  protocol::Message message = FromNetwork("0200300", "20", "QX2", std::to_string(600000 + number));
  message.writeText(120, 8, kToday);
  message.writeNumber(128, 6, std::to_string(number));
  return message.bytes();
}

// The network's answer to a general transfer of bank 20 ("20": a collection from 11122233344)
// with the fields the transfer answer takes into its row.
inline std::string TransferAnswer(const std::string& seqNo, const std::string& response,
                                  const std::string& remain, const std::string& fee) {
  protocol::Message message = NetworkMessage(110100, seqNo, response);
  message.writeText(120, 15, "11122233344");
  message.writeText(149, 2, "20");
  message.writeText(151, 13, "0000000050000");
  message.writeText(164, 1, "+");
  message.writeText(165, 13, remain);
  message.writeText(178, 2, "20");
  message.writeText(180, 15, "55566677788");
  message.writeText(195, 9, fee);
  return message.bytes();
}

using Row = std::map<std::string, std::string>;

// A general transfer of today approved by USER01, waiting to be sent.
inline Row GicheTransferRow(const std::string& seqNo) {
  return {{"SendDate", kToday},
          {"SendTime", "093000"},
          {"Service", "QX2"},
          {"SeqNo", seqNo},
          {"SendID", "KOVO000001"},
          {"RecvID", "RECV000020"},
          {"FirmID", "FIRM0001"},
          {"BankID", "20"},
          {"USERID", "CLERK"},
          {"CFMID", "USER01"},
          {"sr_flag", "1"},
          {"up_gubuncode", "0100100"},
          {"MoBankNo", "11122233344"},
          {"PassWd", "1234"},
          {"Gubun", "20"},
          {"Price", "50000"},
          {"TRANS_BankID", "20"},
          {"BankNo", "55566677788"},
          {"Name", "홍길동"_cp949}};
}

// A waiting request row of today, by user USER01 (GICHE: approved by USER01).
inline Row RequestRow(const std::string& code, int seqNo) {
  return {{"SendDate", kToday},     {"SendTime", "093000"},
          {"Service", "QX2"},       {"SeqNo", std::to_string(seqNo)},
          {"SendID", "KOVO000001"}, {"RecvID", "RECV000020"},
          {"FirmID", "FIRM0001"},   {"BankID", "20"},
          {"USERID", "USER01"},     {"sr_flag", "1"},
          {"up_gubuncode", code}};
}

class RoadFixture : public ::testing::Test {
 protected:
  // config.ini on this database with SEND_SOCK_TIME `sendSockTime`, and a config row with the
  // daily close at `recvTime`.
  void SetUpServer(const std::string& sendSockTime = "20", const std::string& recvTime = "000000") {
    WriteConfigIni(sendSockTime);
    Exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, TRANSTIME, RECVTIME, OPT, "
        "UP_TRANSPORT) VALUES ('127.0.0.1', 'KOVO000001', '" +
        std::to_string(upstreamPort_) + "', '" + std::to_string(recvPort_) + "', '083000', '" +
        recvTime + "', 'KOVO', '" + std::to_string(clientPort_) + "')");
    ASSERT_TRUE(network_.Listen(upstreamPort_));
  }

  // config.ini: this database, and SEND_SOCK_TIME between two connections of the send link;
  // `more` is written after them.
  void WriteConfigIni(const std::string& sendSockTime, const std::string& more = "") {
    const db::Settings& settings = database_.settings();
    folder_.writeConfig("[DATABASE]\r\nHOST=" + settings.host + "\r\nPORT=" + settings.port +
                        "\r\nNAME=" + settings.database + "\r\nUSER=" + settings.user +
                        "\r\nPASSWORD=\r\n[OPTION]\r\nSEND_SOCK_TIME=" + sendSockTime + "\r\n" +
                        more);
  }

  void Exec(const std::string& sql) { database_.connection().exec(sql); }

  void Insert(const std::string& table, const std::map<std::string, std::string>& row) {
    std::string columns, values;
    for (const auto& [column, value] : row) {
      columns += (columns.empty() ? "`" : ", `") + column + "`";
      values += (values.empty() ? "" : ", ") + database_.connection().quote(value);
    }
    Exec("INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")");
  }

  // The columns of today's row `seqNo` of `table`, joined with "|".
  std::string RowOf(const std::string& table, int seqNo, const std::string& columns) {
    const std::vector<std::string> rows = QueryRows(
        database_.connection(), "SELECT " + columns + " FROM " + table + " WHERE SendDate = '" +
                                    kToday + "' AND SeqNo = " + std::to_string(seqNo));
    return rows.empty() ? "(no row)" : rows.front();
  }

  // The message codes the network has received, in order.
  std::vector<std::string> ReceivedCodes() const {
    std::vector<std::string> codes;
    for (const auto& message : network_.received()) codes.push_back(message.bytes.substr(58, 7));
    return codes;
  }

  // Runs `calls` with an object-service client on a thread of its own while this (the main)
  // thread serves the server's events. `token`: the service's.
  template <typename F>
  auto WithObjectClient(quint16 port, const std::string& token, F calls) {
    auto result = std::async(std::launch::async, [port, token, calls] {
      object::ObjectClient client(kWaitMs);
      client.setToken(QString::fromStdString(token));
      if (!client.Connect("127.0.0.1", port)) throw std::runtime_error("cannot connect");
      return calls(client);
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        kWaitMs));
    return result.get();
  }

  const std::vector<quint16> ports_ = (TestCoreApplication(), FreePorts(3));
  const quint16 recvPort_ = ports_.at(0);
  const quint16 clientPort_ = ports_.at(1);
  const quint16 upstreamPort_ = ports_.at(2);
  TestDatabase database_;
  TestConfigFolder folder_;
  ManualClock clock_{QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))};
  ScopedClock useClock_{clock_};
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  peers::UpstreamPeer network_;
};

}  // namespace kovo::app
