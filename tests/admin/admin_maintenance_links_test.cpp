// The table maintenance window opened on the running server as its menu opens it, driven
// without a screen, while another program holds a row or a table a few seconds past
// DB_LOCK_WAIT_TIME: the server's own statements keep their bounds, and the window's statements
// run beside the links, so a new receive connection's "1111" and a client login are answered
// within the usual time all the while.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/maintenance_windows/maintenance_windows.h"
#include "admin/maintenance_windows/optimize_window.h"
#include "controls/orvik_button.h"
#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "tests/admin/lock_holder.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/link_probes.h"

namespace kovo::app {
namespace {

constexpr int kHoldMs = 8000;  // DB_LOCK_WAIT_TIME is 1 s
constexpr int kServedWithinMs = 3000;
constexpr int kStoredWithinMs = 15000;

// The window needs a widget application, which must be the first one made.
struct WidgetApplicationFirst {
  WidgetApplicationFirst() { TestGuiApplication(); }
};

class MaintenanceLinksTest : private WidgetApplicationFirst, public RoadFixture {
 protected:
  void SetUp() override {
    SetUpServer();
    WriteConfigIni("20", "[LIMITS]\r\nDB_LOCK_WAIT_TIME=1\r\n");
    for (int seqNo : {1, 2}) {
      Row row = GicheTransferRow(std::to_string(seqNo));
      row["sr_flag"] = "2";  // sent and acknowledged: waiting for its answer
      Insert("giche", row);
    }
    screen_.Start();
    ASSERT_TRUE(core_.running()) << (dialogs_.texts().empty() ? "" : dialogs_.texts()[0]);
  }

  void TearDown() override { core_.ShutDown(); }

  std::string Flags() {
    return QueryRows(database_.connection(),
                     "SELECT GROUP_CONCAT(sr_flag ORDER BY SeqNo SEPARATOR '') FROM giche")
        .front();
  }

  qint64 DeliveredWithin(const std::string& message) {
    return peers::DeliveredWithin(recvPort_, message, kWaitMs);
  }
  qint64 LoginWithin(const std::string& userId) {
    return peers::LoginWithin(clientPort_, userId, kWaitMs);
  }

  // Opens the window as the menu does and runs `test` in it once its tables are listed; then
  // closes it.
  void WithMaintenanceWindow(const std::function<void(admin::Tfrm_Optimize&)>& test) {
    std::function<void()> whenListed;
    whenListed = [&] {
      auto* window = qobject_cast<admin::Tfrm_Optimize*>(QApplication::activeModalWidget());
      if (window == nullptr || window->logic().running()) {
        QTimer::singleShot(20, whenListed);
        return;
      }
      test(*window);
      QTest::mouseClick(window->btn_close, Qt::LeftButton);
    };
    QTimer::singleShot(0, whenListed);
    EXPECT_TRUE(admin::ShowTableMaintenanceWindow({core_.database()}, nullptr));
  }

  ServerCore core_;
  HeadlessScreen screen_{core_};
};

TEST_F(MaintenanceLinksTest, WhileTheWindowIsOpenARowHeldDelaysNoAnswerNorLogin) {
  WithMaintenanceWindow([&](admin::Tfrm_Optimize&) {
    EXPECT_EQ(core_.database().Mydb1().bounds().lockWaitSeconds, 1);
    const admin::LockHolder holder(
        database_.settings(),
        {"START TRANSACTION", std::string("SELECT * FROM giche WHERE SendDate = '") + kToday +
                                  "' AND SeqNo = 1 FOR UPDATE"},
        kHoldMs);
    QElapsedTimer held;
    held.start();
    // Its answer meets the row once the network has closed.
    EXPECT_GE(DeliveredWithin(TransferAnswer("1", "0000", "0000001234567", "  0000500")), 0);

    const qint64 delivered =
        DeliveredWithin(TransferAnswer("2", "0000", "0000000000100", "  0000000"));
    EXPECT_GE(delivered, 0);
    EXPECT_LT(delivered, kServedWithinMs);
    const qint64 login = LoginWithin("USER02");
    EXPECT_GE(login, 0);
    EXPECT_LT(login, kServedWithinMs);
    EXPECT_LT(held.elapsed(), kHoldMs) << "the probes took the whole hold";

    // Once the row is free both answers are stored.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Flags() == "44"; }, kHoldMs + kStoredWithinMs))
        << Flags();
  });
}

TEST_F(MaintenanceLinksTest, AnOptimizeWaitingOnALockedTableDelaysNoAnswerNorLogin) {
  WithMaintenanceWindow([&](admin::Tfrm_Optimize& window) {
    const QAbstractItemModel& grid = *window.grd_allbank->model();
    const std::string first = grid.index(0, 0).data().toString().toLower().toStdString();
    const admin::LockHolder holder(database_.settings(), {"LOCK TABLES `" + first + "` WRITE"},
                                   kHoldMs);
    QElapsedTimer sinceLocked;
    sinceLocked.start();
    qint64 delivered = -1;
    qint64 login = -1;
    qint64 servedAt = -1;
    QTimer::singleShot(500, [&] {
      delivered = DeliveredWithin(TransferAnswer("1", "0000", "0000001234567", "  0000500"));
      login = LoginWithin("USER01");
      servedAt = sinceLocked.elapsed();
    });

    QTest::mouseClick(window.btn_proceed, Qt::LeftButton);

    EXPECT_GE(delivered, 0);
    EXPECT_LT(delivered, kServedWithinMs);
    EXPECT_GE(login, 0);
    EXPECT_LT(login, kServedWithinMs);
    EXPECT_LT(servedAt, kHoldMs) << "served only once the OPTIMIZE had ended";
    // The OPTIMIZE waited for the table and then did its work, as did the others.
    for (int row = 0; row < grid.rowCount(); ++row) {
      EXPECT_EQ(grid.index(row, 1).data().toString().toStdString(), "처리 완료")
          << grid.index(row, 0).data().toString().toStdString();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Flags() == "42"; }, kStoredWithinMs)) << Flags();
  });
}

}  // namespace
}  // namespace kovo::app
