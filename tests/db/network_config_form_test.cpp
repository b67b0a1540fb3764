// The network configuration window's logic against a database: the Edit button's captions, the
// first row inserted or edited in place by its original values, the service code and client
// port kept on an unrelated edit, the stored times, and a failed save reported without the
// restart notice.

#include "admin/network/network_config_form.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "tests/support/operator_form_fixture.h"
#include "tests/support/test_database.h"

namespace kovo::admin {
namespace {

// Shown only after a save that stored its row.
const std::string kRestart = "수정된 환경설정부분은 서버를 재시작 하여야 적용됩니다.";
const std::string kFailed = "정상처리 되지 않았습니다.";
// One column order shared by Config and InsertRow, so stored rows compare column by column.
const std::string kColumns =
    "SERVERIP, NORVAID, TRANSPORT, RECVPORT, TRANSTIME, RECVTIME, OPT, REGDATE, SERVICEDIV, "
    "UP_SERVERIP, UP_TRANSPORT";

class NetworkConfigFormTest : public OperatorFormFixture {
 protected:
  std::vector<std::string> Config() {
    return QueryRows(db_.connection(), "SELECT " + kColumns + " FROM config");
  }
  // The caption is converted to UTF-8 for comparison. The number of blanks inside it differs by
  // state and is part of what is checked.
  std::string Caption(const NetworkConfigForm& form) { return text::toUtf8(form.EditCaption()); }

  // FormCreate loads the table and the times before the form is returned.
  NetworkConfigForm Opened() {
    NetworkConfigForm form({server_, log_});
    form.FormCreate();
    return form;
  }

  // Inserts a row with fixed values for every column except the service code and the client port.
  void InsertRow(const std::string& service, const std::string& clientPort) {
    Exec("INSERT INTO config (" + kColumns +
         ") VALUES ('10.0.0.1', 'KOVO01', '20043', '20044', '083000', '180000', 'KOVO', "
         "'20240101', '" +
         service + "', '10.0.0.2', '" + clientPort + "')");
  }
};

TEST_F(NetworkConfigFormTest, AnEmptyTableGetsItsFirstRowFromTheEditButton) {
  NetworkConfigForm form = Opened();
  EXPECT_TRUE(form.emptyTable());
  EXPECT_EQ(Caption(form), "입  력");
  // With no row, the times show 00:30 and 21:00.
  EXPECT_EQ(form.StartTime(), QTime(0, 30, 0));
  EXPECT_EQ(form.EndTime(), QTime(21, 0, 0));

  // Cancelled: still empty, and the next Edit inserts again.
  form.btn_EditClick();
  form.btn_CancelClick();
  EXPECT_EQ(Caption(form), "입 력");
  EXPECT_TRUE(Config().empty());

  // The Edit after a cancel inserts again, presetting SERVICEDIV to QX2 and UP_TRANSPORT to 20001.
  form.btn_EditClick();
  EXPECT_EQ(form.Value("SERVICEDIV"), "QX2");
  EXPECT_EQ(form.Value("UP_TRANSPORT"), "20001");
  form.SetValue("SERVERIP", "10.1.1.1");
  form.SetValue("NORVAID", "KOVO02");
  form.SetValue("OPT", "코보's"_cp949);
  // Times are stored as hhmmss, so 09:05:07 becomes 090507. The untouched end time is stored as
  // 210000, the unset ports stay empty, and REGDATE gets the clock's date.
  form.SetStartTime(QTime(9, 5, 7));

  EXPECT_TRUE(form.btn_SaveClick());

  EXPECT_EQ(Texts(), std::vector<std::string>{kRestart});
  EXPECT_EQ(Config(), std::vector<std::string>{"10.1.1.1|KOVO02|||090507|210000|" + "코보's"_cp949 +
                                               "|20240305|QX2||20001"});
  EXPECT_FALSE(form.emptyTable());
  EXPECT_FALSE(form.editing());
  EXPECT_EQ(Caption(form), "수 정");
}

// Of two identical rows one changes; the service code and client port stay as stored.
TEST_F(NetworkConfigFormTest, AnEditChangesOneRowAndKeepsTheStoredServiceAndClientPort) {
  // Two identical rows. The save finds its row by the original values but must change only one of
  // them.
  InsertRow("VAS", "20555");
  InsertRow("VAS", "20555");
  NetworkConfigForm form = Opened();
  // A stored row gives this caption at open. After a save it has one blank between its words.
  EXPECT_EQ(Caption(form), "수   정");
  EXPECT_EQ(form.StartTime(), QTime(8, 30, 0));
  EXPECT_EQ(form.EndTime(), QTime(18, 0, 0));

  form.btn_EditClick();
  EXPECT_EQ(form.Value("SERVICEDIV"), "VAS");
  EXPECT_EQ(form.Value("UP_TRANSPORT"), "20555");
  form.SetValue("OPT", "NEW NAME");
  // Only OPT changes, but the save still writes the clock's date into REGDATE.
  EXPECT_TRUE(form.btn_SaveClick());

  const std::string old =
      "10.0.0.1|KOVO01|20043|20044|083000|180000|KOVO|20240101|VAS|10.0.0.2|20555";
  const std::string changed =
      "10.0.0.1|KOVO01|20043|20044|083000|180000|NEW NAME|20240305|VAS|10.0.0.2|20555";
  std::vector<std::string> rows = Config();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{old, changed}));
  EXPECT_EQ(Caption(form), "수 정");
}

TEST_F(NetworkConfigFormTest, AStoredRowWithoutServiceOrClientPortGetsTheDefaults) {
  InsertRow("", "");
  NetworkConfigForm form = Opened();
  form.btn_EditClick();
  EXPECT_EQ(form.Value("SERVICEDIV"), "QX2");
  EXPECT_EQ(form.Value("UP_TRANSPORT"), "20001");
}

TEST_F(NetworkConfigFormTest, AStoredTimeThatIsNoTimeShowsTheConversionError) {
  // A stored time is shown as hh:mm:ss before conversion, so '12AB00' fails as '12:AB:00'. The
  // default times are kept.
  Exec("INSERT INTO config (TRANSTIME, RECVTIME) VALUES ('12AB00', '180000')");
  NetworkConfigForm form = Opened();
  EXPECT_EQ(Texts(), std::vector<std::string>{"'12:AB:00' is not a valid time"});
  EXPECT_EQ(form.StartTime(), QTime(0, 30, 0));
  EXPECT_EQ(form.EndTime(), QTime(21, 0, 0));
}

TEST_F(NetworkConfigFormTest, AFailedSaveIsReportedWithoutTheRestartNoticeAndDropped) {
  struct Case {
    const char* name;
    void (*meanwhile)(db::Connection&);
    const char* clientPort;
  };
  // Eleven characters for the client port are too long for its column. The other case changes OPT,
  // so the original values no longer match the stored row.
  const Case cases[] = {
      {"too long for its column", [](db::Connection&) {}, "12345678901"},
      {"row changed meanwhile",
       [](db::Connection& other) { other.exec("UPDATE config SET OPT = 'OTHER'"); }, "20002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM config");
    InsertRow("QX2", "20001");
    dialogs_.clear();
    log_.clear();
    NetworkConfigForm form = Opened();
    form.btn_EditClick();
    form.SetValue("UP_TRANSPORT", c.clientPort);
    // Runs after the edit began and before the save, as another writer would.
    c.meanwhile(db_.connection());
    // Taken after the other write, so the check is that the failed save changed nothing.
    const std::vector<std::string> before = Config();

    EXPECT_FALSE(form.btn_SaveClick());

    EXPECT_EQ(Texts(), std::vector<std::string>{kFailed});
    EXPECT_EQ(Config(), before);
    EXPECT_FALSE(form.editing());
    // The failed save drops the edit, and the form shows the stored port again.
    EXPECT_EQ(form.Value("UP_TRANSPORT"), "20001");
    EXPECT_EQ(log_.lines().size(), 1u);
  }
}

}  // namespace
}  // namespace kovo::admin
