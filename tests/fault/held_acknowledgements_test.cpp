// Another program of the company holds transfer rows while the network acknowledges their
// messages, and the server program is killed during the hold and started again after it. No
// acknowledged transfer goes to the network twice: a request over the same range sends none of
// them, during the hold or after it, and every one is '2' within seconds of the lock's end.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <memory>
#include <string>

#include "platform/ini.h"
#include "platform/text.h"
#include "server/object/client/object_client.h"
#include "server/object/client/server_locator.h"
#include "tests/fault/program_fixture.h"

namespace kovo {
namespace {

constexpr int kRows = 3;
constexpr int kWrittenWithinMs = 10000;

class HeldAcknowledgementsTest : public ProgramFixture {
 protected:
  // cms_senddesc over the transfers 1..kRows of USER01: its result, -1 without one.
  int SendAll() {
    object::ObjectClient client(kWaitMs);
    if (!object::ConnectToObjectService(client, folder_.objectService(), nullptr)) return -1;
    try {
      return client.cms_senddesc("0100100", "USER01", "1", std::to_string(kRows).c_str(), "");
    } catch (const std::exception&) {
      return -1;
    }
  }

  int TransfersSent() const {
    int sent = 0;
    for (const auto& message : network_.received()) sent += message.bytes.substr(58, 7) == "0100100";
    return sent;
  }

  std::string Flags() {
    return Count(
        "SELECT GROUP_CONCAT(SR_Flag ORDER BY SeqNo SEPARATOR '') FROM giche WHERE SendDate = '" +
        today_ + "'");
  }

  // The program listens and its business open (the `opens`-th) was answered.
  bool Started(int opens) {
    return WaitForReceivePort() &&
           WaitFor([&] { return answering_.delivered() >= opens; }, kWaitMs);
  }
};

TEST_F(HeldAcknowledgementsTest, AnAcknowledgedTransferIsNeverSentAgain) {
  IniFile(folder_.path().toStdString() + "/config.ini")
      .writeString("LIMITS", "DB_LOCK_WAIT_TIME", "1");
  Exec("INSERT INTO giche (SendDate, SendTime, SeqNo, SR_Flag, CFMID, UP_GUBUNCODE, Gubun, "
       "BankID, Price) SELECT '" +
       today_ + "', '090000', seq, '1', 'USER01', '0100100', '30', '20', '1000' FROM seq_1_to_" +
       std::to_string(kRows));

  auto server = folder_.start();
  ASSERT_TRUE(Started(1)) << folder_.logText();
  db::Connection holder(database_.settings());
  holder.setReconnect(false);
  holder.connect();
  holder.exec("START TRANSACTION");
  holder.exec("SELECT * FROM giche WHERE SendDate = '" + today_ + "' FOR UPDATE");

  ASSERT_EQ(SendAll(), 1);
  ASSERT_TRUE(WaitFor([&] { return TransfersSent() == kRows; }, kWaitMs)) << folder_.logText();
  // Each update waited out the lock.
  ASSERT_TRUE(folder_.waitForCount("ACK메세지 처리 실패 : 0100100"_cp949, kRows))
      << folder_.logText();
  EXPECT_EQ(Flags(), "111");

  // The rows still read '1': the builder leaves them out. (A call may meet the server between a
  // lock wait and the links' turn, and fail: it is made again.)
  const auto leftOut = [&] { return folder_.count("not sent again : GICHE") >= kRows; };
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!leftOut()) SendAll();
        return leftOut() || TransfersSent() > kRows;
      },
      kWaitMs))
      << folder_.logText();
  EXPECT_EQ(TransfersSent(), kRows);

  server->kill();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
  holder.exec("COMMIT");
  EXPECT_EQ(Flags(), "111");

  QElapsedTimer restarted;
  restarted.start();
  auto again = folder_.start();
  ASSERT_TRUE(Started(2)) << folder_.logText();
  ASSERT_TRUE(WaitFor([&] { return Flags() == "222"; }, kWaitMs)) << folder_.logText();
  EXPECT_LT(restarted.elapsed(), kWrittenWithinMs);
  EXPECT_EQ(SendAll(), 0);

  again->terminate();
  ASSERT_TRUE(again->waitForFinished(kWaitMs));
  EXPECT_EQ(TransfersSent(), kRows);
}

}  // namespace
}  // namespace kovo
