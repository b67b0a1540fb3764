// The four maintenance windows driven through their buttons offscreen, with scripted answers,
// on real databases: what one run of each shows in its grid and its progress, which buttons it
// allows meanwhile, and what it leaves in the databases.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "admin/maintenance_windows/copy_data_window.h"
#include "admin/maintenance_windows/delete_data_window.h"
#include "admin/maintenance_windows/maintenance_windows.h"
#include "admin/maintenance_windows/optimize_window.h"
#include "admin/maintenance_windows/run_progress_view.h"
#include "controls/orvik_button.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "tests/admin/copy_fixture.h"
#include "tests/admin/server_fixture.h"
#include "tests/admin/transfer_rows.h"
#include "tests/support/wait_for.h"

namespace kovo::admin {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 1200;  // of 20240630: more than two batches of the windows' 500 rows
const QDate kDay(2024, 6, 30);

std::string Cp(std::string_view utf8) { return text::toCp949(utf8); }

// "TABLE|status" for every row the grid view shows.
std::vector<std::string> Statuses(const QTableView* view) {
  const QAbstractItemModel& grid = *view->model();
  std::vector<std::string> rows;
  for (int row = 0; row < grid.rowCount(); ++row) {
    rows.push_back(
        (grid.index(row, 0).data().toString() + u'|' + grid.index(row, 1).data().toString())
            .toStdString());
  }
  return rows;
}

std::vector<std::string> Each(std::initializer_list<const char*> tables, const char* status) {
  std::vector<std::string> rows;
  for (const char* table : tables) rows.push_back(std::string(table) + "|" + status);
  return rows;
}

void Click(controls::TOrvikButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// What a window showed each time a run served the program's events.
struct Seen {
  std::vector<QString> progress;
  bool controlsEnabled = false;  // any control that a run must disable
  bool closedDuringRun = false;
};

class MaintenanceWindowsTest : public ::testing::Test, protected MaintenanceServer {
 protected:
  // Records, while `window` runs, its progress text and whether anything could be used.
  template <typename Window>
  void Watch(Window& window, std::initializer_list<QWidget*> controls) {
    served_ = [this, &window, disabled = std::vector<QWidget*>(controls)] {
      seen_.progress.push_back(window.pnl_progress->text());
      for (QWidget* control : disabled) seen_.controlsEnabled |= control->isEnabled();
      window.close();  // the close box: refused while a run goes on
      seen_.closedDuringRun |= !window.isVisible();
    };
  }

  // Some progress line of `table` short of its end was on screen.
  bool ShowedPartOf(const std::string& table, int rows) const {
    const QString prefix = QString::fromStdString(table + " ");
    const QString suffix = QStringLiteral(" / %1").arg(rows);
    for (const QString& text : seen_.progress) {
      if (text.startsWith(prefix) && text.endsWith(suffix) &&
          text.mid(prefix.size(), text.size() - prefix.size() - suffix.size()).toInt() < rows) {
        return true;
      }
    }
    return false;
  }

  void Answer(std::initializer_list<DialogAnswer> answers) {
    for (DialogAnswer answer : answers) dialogs_.queueAnswer(answer);
  }

  Seen seen_;
};

TEST_F(MaintenanceWindowsTest, BackupWindowCopiesTheRangeShowingItsProgress) {
  FillTransferRows(live(), kRows);
  InsertRequest(live(), "giche", "20240701", 1, "4");
  Insert(live(), "descalloc", {{"maxdescno", "5000"}, {"descdate", "20240630"}});
  Tfrm_backupdata window(Context());
  ASSERT_TRUE(window.FormCreate());
  window.show();
  EXPECT_EQ(window.width(), 400);
  EXPECT_EQ(window.cmb_dataname->currentIndex(), 0);
  EXPECT_EQ(window.focusWidget(), window.cmb_dataname);
  // Enter moves on from the list and the pickers to the run button, and starts nothing.
  for (QWidget* next :
       std::initializer_list<QWidget*>{window.dtpkr_from, window.dtpkr_to, window.btn_search}) {
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window.focusWidget(), next);
  }
  EXPECT_TRUE(dialogs_.texts().empty());
  window.cmb_dataname->setCurrentIndex(1);
  window.dtpkr_from->setDate(kDay);
  window.dtpkr_to->setDate(kDay);
  Watch(window, {window.btn_search, window.btn_close, window.cmb_dataname, window.dtpkr_from});
  Answer({DialogAnswer::kOk, DialogAnswer::kOk});

  Click(window.btn_search);

  EXPECT_EQ(Statuses(window.grd_allbank), Each({"CMSJICHE102", "CMSJICHE103", "GICHE", "ICHERESULT",
                                                "ICHERESULT_102", "ICHERESULT_103", "DESCALLOC"},
                                               "백업완료"));
  EXPECT_EQ(dialogs_.texts(),
            (std::vector<std::string>{
                Cp("해당 자료를 백업하시겠습니까?"),
                Cp("해당 자료를 백업한 후 이전 자료를 삭제하시겠습니까?\r[확인] 버튼을 click 하면 "
                   "해당 자료가 삭제되며\r프로그램에 나타나지 않게됩니다.")}));
  EXPECT_EQ(Value(backup(), "SELECT COUNT(*) FROM giche WHERE SendDate = '20240630'"),
            std::to_string(kRows));
  EXPECT_EQ(QueryRows(live(), "SELECT SendDate FROM giche"), std::vector<std::string>{"20240701"});
  EXPECT_EQ(Value(backup(), "SELECT maxdescno FROM descalloc"), "5000");
  EXPECT_TRUE(ShowedPartOf("GICHE", kRows));
  EXPECT_FALSE(seen_.controlsEnabled);
  EXPECT_FALSE(seen_.closedDuringRun);
  // Idle again: nothing in progress, everything usable.
  EXPECT_TRUE(window.pnl_progress->text().isEmpty());
  EXPECT_TRUE(window.btn_search->isEnabled());
  EXPECT_TRUE(window.btn_close->isEnabled());
  EXPECT_TRUE(log_.empty());

  served_ = nullptr;
  Click(window.btn_close);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(server_.MybackupDB().connected());
}

// The live row of number 1 has its answer while the backup still holds it as acknowledged;
// number 2 is only in the backup; the live counter of the day is higher than the backup's.
TEST_F(MaintenanceWindowsTest, RestoreWindowSavesWithoutMovingLiveRowsBack) {
  InsertRequest(live(), "giche", "20240630", 1, "4", {{"ErrCode", "0000"}});
  InsertRequest(backup(), "giche", "20240630", 1, "2");
  InsertRequest(backup(), "giche", "20240630", 2, "4", {{"ErrCode", "E001"}});
  Insert(live(), "descalloc", {{"maxdescno", "50"}, {"descdate", "20240630"}});
  Insert(backup(), "descalloc", {{"maxdescno", "30"}, {"descdate", "20240630"}});
  Tfrm_restoredata window(Context());
  ASSERT_TRUE(window.FormCreate());
  window.show();
  EXPECT_FALSE(window.btn_save->isEnabled());
  EXPECT_FALSE(window.btn_cancel->isEnabled());
  window.cmb_dataname->setCurrentIndex(1);
  window.dtpkr_from->setDate(kDay);
  window.dtpkr_to->setDate(kDay);
  Watch(window, {window.btn_search, window.btn_save, window.btn_cancel, window.btn_close});
  Answer({DialogAnswer::kOk, DialogAnswer::kCancel});

  Click(window.btn_search);

  EXPECT_EQ(Statuses(window.grd_allbank), Each({"CMSJICHE102", "CMSJICHE103", "GICHE", "ICHERESULT",
                                                "ICHERESULT_102", "ICHERESULT_103", "DESCALLOC"},
                                               "복구완료"));
  EXPECT_FALSE(seen_.controlsEnabled);
  EXPECT_TRUE(window.btn_save->isEnabled());
  EXPECT_EQ(window.focusWidget(), window.btn_save);
  dialogs_.clear();

  Click(window.btn_save);

  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{Cp("정상적으로 처리되었습니다.")});
  EXPECT_EQ(QueryRows(live(), "SELECT SeqNo, sr_flag, ErrCode FROM giche ORDER BY SeqNo"),
            (std::vector<std::string>{"1|4|0000", "2|4|E001"}));
  EXPECT_EQ(Value(live(), "SELECT maxdescno FROM descalloc"), "50");
  EXPECT_EQ(window.grd_allbank->model()->rowCount(), 0);
  EXPECT_FALSE(window.btn_save->isEnabled());
  EXPECT_FALSE(window.btn_cancel->isEnabled());
}

// Cancel brings the rows back (they never left), Save takes them; the past days' open state
// and counters go with every run.
TEST_F(MaintenanceWindowsTest, DeleteWindowCancelsAndSaves) {
  ManualClock clock(QDateTime(QDate(2024, 7, 2), QTime(15, 30)));
  ScopedClock useClock(clock);
  FillTransferRows(live(), kRows);
  InsertRequest(live(), "giche", "20240701", 1, "4");
  for (const char* day : {"20240701", "20240702"}) {
    Insert(live(), "startcms", {{"BANKID", "20"}, {"RECEIVEDATE", day}});
    Insert(live(), "descalloc", {{"maxdescno", "5"}, {"descdate", day}});
  }
  const auto counts = [this] {
    return QueryRows(live(),
                     "SELECT (SELECT COUNT(*) FROM giche), (SELECT COUNT(*) FROM startcms), "
                     "(SELECT COUNT(*) FROM descalloc)");
  };
  const std::vector<std::string> before = counts();
  Tfrm_deletedata window(Context());
  window.show();
  EXPECT_EQ(window.dtpkr_from->date(), QDate(2024, 7, 2));
  window.dtpkr_from->setDate(kDay);
  window.dtpkr_to->setDate(kDay);
  Watch(window, {window.btn_search, window.btn_save, window.btn_cancel, window.btn_close});

  struct Case {
    controls::TOrvikButton* button;
    const char* told;
    std::vector<std::string> after;
  } cases[] = {{window.btn_cancel, "취소되었습니다.", before},
               {window.btn_save, "정상적으로 처리되었습니다.", {"1|1|1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    seen_ = Seen();
    Answer({DialogAnswer::kOk});
    Click(window.btn_search);
    EXPECT_EQ(Statuses(window.grd_allbank),
              Each({"CMSJICHE102", "CMSJICHE103", "GICHE", "ICHERESULT", "ICHERESULT_102",
                    "ICHERESULT_103", "STARTCMS", "DESCALLOC"},
                   "삭제완료"));
    EXPECT_TRUE(ShowedPartOf("GICHE", kRows));
    EXPECT_FALSE(seen_.controlsEnabled);
    EXPECT_FALSE(seen_.closedDuringRun);
    EXPECT_EQ(counts(), before);  // nothing has gone before Save
    dialogs_.clear();

    Click(c.button);

    EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{Cp(c.told)});
    EXPECT_EQ(counts(), c.after);
    EXPECT_FALSE(window.btn_save->isEnabled());
  }

  dialogs_.clear();
  served_ = nullptr;
  Click(window.btn_close);  // nothing pending: no question
  EXPECT_TRUE(dialogs_.texts().empty());
  EXPECT_FALSE(window.isVisible());
}

// A table the health check cannot read is dropped after a Yes and recreated by the script of
// the program folder.
TEST_F(MaintenanceWindowsTest, MaintenanceWindowOptimisesChecksAndRepairs) {
  fs::copy_file(KOVO_SOURCE_DIR "/admin/maintenance/TableRestore.sh",
                home_.path() + "/TableRestore.sh");
  fs::copy_file(KOVO_SOURCE_DIR "/db/schema.sql", home_.path() + "/schema.sql");
  Tfrm_Optimize window(Context());
  window.show();
  const QTableView* grid = window.grd_allbank;
  const int rows = grid->model()->rowCount();
  ASSERT_GT(rows, 20);
  const auto all = [rows, grid](const char* status) {
    std::vector<std::string> statuses;
    for (int row = 0; row < rows; ++row) {
      statuses.push_back(grid->model()->index(row, 0).data().toString().toStdString() + "|" +
                         status);
    }
    return statuses;
  };
  EXPECT_EQ(window.edt_database->text().toStdString(), live_.name());
  EXPECT_EQ(Statuses(grid), all("처리 대기"));
  EXPECT_FALSE(window.btn_Recovery->isEnabled());

  Click(window.btn_proceed);
  EXPECT_EQ(Statuses(grid), all("처리 완료"));

  live().exec("INSERT INTO allbank () VALUES ()");
  live().exec("ALTER TABLE allbank DISCARD TABLESPACE");
  Click(window.btn_StatCheck);
  std::vector<std::string> broken = all("정상");
  for (std::string& row : broken) {
    if (row.starts_with("ALLBANK|")) row = "ALLBANK|비정상테이블";
  }
  EXPECT_EQ(Statuses(grid), broken);
  ASSERT_TRUE(window.btn_Recovery->isEnabled());

  Answer({DialogAnswer::kYes, DialogAnswer::kOk});
  Click(window.btn_Recovery);
  EXPECT_EQ(dialogs_.texts().size(), 2u);
  ASSERT_GT(window.logic().restoreScriptId(), 0);
  EXPECT_TRUE(WaitUntilReaped(window.logic().restoreScriptId(), 60000));

  Click(window.btn_StatCheck);
  EXPECT_EQ(Statuses(grid), all("정상"));
  EXPECT_FALSE(window.btn_Recovery->isEnabled());
  EXPECT_EQ(Value(live(), "SELECT COUNT(*) FROM allbank"), "0");

  // Entering the database box shows every table waiting again.
  window.edt_database->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Statuses(grid), all("처리 대기"));
  Click(window.btn_close);
  EXPECT_FALSE(window.isVisible());
}

// The menu's calls: a modal window that returns when it closes, and a backup window that does
// not open without its database.
TEST_F(MaintenanceWindowsTest, EntryPointsShowModallyOrTellWhyNot) {
  QTimer::singleShot(0, [] {
    if (auto* window = qobject_cast<Tfrm_deletedata*>(QApplication::activeModalWidget())) {
      Click(window->btn_close);
    } else {
      ADD_FAILURE() << "no delete window is shown";
      QApplication::closeAllWindows();
    }
  });
  EXPECT_TRUE(ShowDeleteWindow(Context(), nullptr));
  EXPECT_TRUE(dialogs_.texts().empty());

  home_.writeConfig("");  // no [DATABASE]: the backup connection keeps its settings
  db::Settings unreachable = backup_.settings();
  unreachable.port = "1";
  server_.MybackupDB().setSettings(unreachable);
  EXPECT_FALSE(ShowBackupWindow(Context(), nullptr));
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{Cp("백업 데이타베이스 설정을 왁인하세요")});
}

}  // namespace
}  // namespace kovo::admin
