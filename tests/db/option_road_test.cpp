// Options saved through the options window's logic take effect at once in the running server:
// the send link arms with the new interval, the client-notice timer runs at the new period,
// the virtual-account payee enquiry and deposit cancellation are answered as now set, and the
// automatic-send timer follows its option.

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "admin/options/option_form.h"
#include "platform/text.h"
#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "server/protocol/message.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/upstream_delivery.h"

namespace kovo::app {
namespace {

std::string PayeeEnquiry(const std::string& seqNo) {
  protocol::Message message = FromNetwork("0300300", "20", "VAS", seqNo);
  message.writeText(120, 15, "5551234567890");
  return message.bytes();
}

// Deposit notice `number`, kind 13: the cancellation of a deposit.
std::string DepositCancellation(int number) {
  protocol::Message message = FromNetwork("0200300", "20", "VAS", "00070" + std::to_string(number));
  message.writeText(120, 8, kToday);
  message.writeNumber(128, 6, std::to_string(number));
  message.writeText(134, 15, "110123456789");
  message.writeText(149, 2, "13");
  return message.bytes();
}

class OptionRoadTest : public RoadFixture {
 protected:
  void SetUp() override {
    SetUpServer("300");
    Exec(
        "INSERT INTO opt (id, value, contents) VALUES ('SR_MODE', 0, '1'), ('EXT_MODE', 0, ''), "
        "('AUTO_MODE', 0, ''), ('PASS_CHK', 0, ''), ('VACCT_MODE', 0, ''), "
        "('VACCT_RESP_RECVER', 0, ''), ('VACCT_RESP_CANCEL', 0, ''), ('VACCT_RESP_CODE', 0, '')");
  }

  // The window's context on the running server, wired as the main window wires it.
  admin::OptionWindowContext Context(ServerCore& core) {
    return {core.database(),
            core.settings(),
            core.log(),
            core.settingsFilePath(),
            [&core] { core.clientLink().ApplyClientNotiTime(); },
            [&core](int minutes) { admin::ApplyAutoSendTime(core.AutoSendTimer, minutes); }};
  }

  // Delivers `messages` as one batch and waits until the server has processed it.
  void Deliver(ServerCore& core, const std::vector<std::string>& messages) {
    peers::UpstreamDelivery delivery;
    delivery.Deliver("127.0.0.1", recvPort_, {messages});
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.done(); }, kWaitMs));
    ASSERT_TRUE(delivery.ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.receiveLink().RecvList().empty(); }, kWaitMs));
  }
};

TEST_F(OptionRoadTest, SavedOptionsTakeEffectAtOnceInTheRunningServer) {
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running()) << (dialogs_.texts().empty() ? "" : dialogs_.texts()[0]);
  ASSERT_EQ(core.settings().gbSEND_SOCK_TIME, 300);
  ASSERT_FALSE(core.clientLink().ClientMsgTimer().isActive());

  // As started: the enquiry has no name to answer with, the cancellation is not answered.
  Deliver(core, {PayeeEnquiry("000101"), DepositCancellation(1)});
  QTest::qWait(100);
  EXPECT_TRUE(network_.received().empty());
  EXPECT_TRUE(core.sendQueue().empty());

  admin::OptionForm form(Context(core));
  form.FormCreate();
  admin::OptionControls& c = form.controls();
  c.ed_SendSockTime = "700";
  c.spe_NotiTime = 5;
  c.ed_VACCT_InAcctName = "홍길동"_cp949;
  form.SetVacctCancel(true);
  c.ed_Cancel_Code = "A123";
  form.SetAutoMode(true);
  c.spnedt_time = 30;
  ASSERT_EQ(form.btn_saveClick(), admin::OptionForm::SaveResult::kSaved);

  EXPECT_TRUE(core.clientLink().ClientMsgTimer().isActive());
  EXPECT_EQ(core.clientLink().ClientMsgTimer().interval(), 5000);
  EXPECT_TRUE(core.AutoSendTimer.isActive());
  EXPECT_EQ(core.AutoSendTimer.interval(), 30 * 60000);

  Deliver(core, {PayeeEnquiry("000102"), DepositCancellation(2)});
  // Both are answered now, the send link waiting the new interval before each connection.
  EXPECT_EQ(core.sendLink().SendTimerInterval(), 700);
  ASSERT_TRUE(QTest::qWaitFor([&] { return network_.received().size() == 2; }, kWaitMs));
  const std::vector<std::string> replies = network_.receivedBytes();
  EXPECT_EQ(replies[0].substr(58, 7), "0310300");
  EXPECT_EQ(replies[0].substr(65, 6), "000102");
  EXPECT_EQ(replies[0].substr(144, 20), "홍길동"_cp949 + std::string(14, ' '));
  EXPECT_EQ(replies[1].substr(58, 7), "0210300");
  EXPECT_EQ(replies[1].substr(85, 4), "A123");

  // Notices at the end of each batch again, and no automatic-send timer.
  admin::OptionForm again(Context(core));
  again.FormCreate();
  again.controls().spe_NotiTime = 0;
  again.SetAutoMode(false);
  ASSERT_EQ(again.btn_saveClick(), admin::OptionForm::SaveResult::kSaved);
  EXPECT_FALSE(core.clientLink().ClientMsgTimer().isActive());
  EXPECT_FALSE(core.AutoSendTimer.isActive());

  core.ShutDown();
}

}  // namespace
}  // namespace kovo::app
