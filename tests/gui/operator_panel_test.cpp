// The main window's operator entry points without a database: the bank grid, the login panel's
// edits, Enter keys and buttons, the database check before a menu item's effect, and the items
// that cannot run (a window not built yet, the business day of a server not started).

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <optional>

#include "controls/house_style.h"
#include "controls/orvik_button.h"
#include "platform/text.h"
#include "server/window/bank_grid.h"
#include "server/window/login_panel.h"
#include "server/window/main_window.h"
#include "tests/support/menu_actions.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::window {
namespace {

std::string cp949(const QLineEdit* edit) { return text::fromQString(edit->text()); }

// An unstarted server's main window, shown and active; config.ini names a database server that
// does not answer.
class OperatorPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.writeDatabaseSection({{"HOST", "127.0.0.1"}, {"PORT", "1"}, {"NAME", "KOVOMS"}});
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  QAction* mainItem(std::string_view submenu, std::string_view caption) {
    QAction* action = FindMenuAction(window_.menuBar()->actions(), submenu, caption);
    EXPECT_NE(action, nullptr) << submenu << " > " << caption;
    return action;
  }

  bool logShows(const std::string& line) const {
    return window_.Memo1->toPlainText().contains(QString::fromUtf8(line));
  }

  QApplication& application_ = TestGuiApplication();
  TestConfigFolder folder_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  app::ServerCore core_;
  TFrmMain window_{core_};
  LoginPanel& panel_ = *window_.pnl_confirm;
};

TEST_F(OperatorPanelTest, BankGridShowsEachBankWithItsOpenStateInWords) {
  core_.BankList.Add({"03", "F0001", "RCV0300001", 'Y', "기업은행"_cp949, "QX2"});
  core_.BankList.Add({"04", "F0002", "RCV0400001", 'N', "국민은행"_cp949, "QX2"});
  core_.BankList.Add({"11", "F0003", "RCV1100001", 'E', "농협"_cp949, "VAS"});
  window_.ShowBankGridHeadings();
  window_.ShowBankStat();

  const QTableWidget& grid = *window_.sgBankStat;
  ASSERT_EQ(grid.rowCount(), 4);
  const std::vector<std::vector<std::string>> rows = {
      {"거래은행"_cp949, "수신자ID"_cp949, "업체코드"_cp949, "개시여부"_cp949, "", ""},
      {"기업은행"_cp949, "RCV0300001", "F0001", "개시완료"_cp949, "03", "QX2"},
      {"국민은행"_cp949, "RCV0400001", "F0002", "미개시"_cp949, "04", "QX2"},
      {"농협"_cp949, "RCV1100001", "F0003", "장애중"_cp949, "11", "VAS"},
  };
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < kBankGridColumns; ++column) {
      EXPECT_EQ(BankGridCell(grid, row, column), rows[row][column]) << row << "," << column;
      const QTableWidgetItem* item = grid.item(row, column);
      if (item != nullptr) {
        EXPECT_EQ(item->textAlignment(), Qt::AlignCenter);
      }
    }
    EXPECT_EQ(grid.rowHeight(row), 21);
  }
  // The bank code and the service are kept beyond the four columns shown.
  EXPECT_TRUE(grid.isColumnHidden(4));
  EXPECT_TRUE(grid.isColumnHidden(5));
  EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);

  // Only the first character of the state counts.
  const std::pair<std::string, std::string> names[] = {{"Y", "개시완료"_cp949},
                                                       {"N", "미개시"_cp949},
                                                       {"E", "장애중"_cp949},
                                                       {"YN", "개시완료"_cp949},
                                                       {"", ""},
                                                       {"y", ""}};
  for (const auto& [state, name] : names) EXPECT_EQ(GetOpenStatName(state), name) << state;
}

TEST_F(OperatorPanelTest, LoginPanelEditsEnterKeysAndButtons) {
  window_.HideLoginPanel();
  mainItem("환경설정", "사용자 설정")->trigger();
  dialogs_.clear();  // the database check's box: nothing answers on port 1
  ASSERT_TRUE(panel_.isVisible());
  EXPECT_EQ(window_.operatorPanel().LoginAction, 3);
  EXPECT_TRUE(panel_.edt_Userid->hasFocus());

  // Typed in lower case, kept in upper case; the password shows one "*" a character.
  QTest::keyClicks(panel_.edt_Userid, "admin");
  EXPECT_EQ(cp949(panel_.edt_Userid), "ADMIN");
  QTest::keyClick(panel_.edt_Userid, Qt::Key_Return);
  EXPECT_TRUE(panel_.edt_pwd->hasFocus());
  QTest::keyClicks(panel_.edt_pwd, "pw3");
  EXPECT_EQ(cp949(panel_.edt_pwd), "PW3");
  EXPECT_EQ(panel_.edt_pwd->echoMode(), QLineEdit::Password);
  EXPECT_EQ(panel_.edt_pwd->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                               panel_.edt_pwd),
            '*');
  // Enter in the password moves to "확인" and does not press it.
  QTest::keyClick(panel_.edt_pwd, Qt::Key_Enter);
  EXPECT_TRUE(panel_.btn_confirm->hasFocus());
  EXPECT_TRUE(dialogs_.texts().empty());
  EXPECT_TRUE(panel_.isVisible());

  // "취소" empties both edits and keeps the panel.
  QTest::mouseClick(panel_.btn_Cancel, Qt::LeftButton);
  EXPECT_EQ(cp949(panel_.edt_Userid), "");
  EXPECT_EQ(cp949(panel_.edt_pwd), "");
  EXPECT_TRUE(panel_.edt_Userid->hasFocus());
  EXPECT_TRUE(panel_.isVisible());

  // Enter on the focused "확인" presses it: the empty user id is asked for.
  panel_.btn_confirm->setFocus();
  QTest::keyClick(panel_.btn_confirm, Qt::Key_Return);
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"사용자 ID를 입력하시기 바랍니다."_cp949});
  EXPECT_TRUE(panel_.edt_Userid->hasFocus());
  dialogs_.clear();
  QTest::keyClicks(panel_.edt_Userid, "ADMIN");
  QTest::mouseClick(panel_.btn_confirm, Qt::LeftButton);
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"사용자 암호를 입력하시기 바랍니다."_cp949});
  EXPECT_TRUE(panel_.edt_pwd->hasFocus());

  // "종료" empties both edits and hides the panel.
  QTest::keyClicks(panel_.edt_pwd, "X");
  QTest::mouseClick(panel_.btn_Close, Qt::LeftButton);
  EXPECT_EQ(cp949(panel_.edt_Userid), "");
  EXPECT_EQ(cp949(panel_.edt_pwd), "");
  EXPECT_FALSE(panel_.isVisible());

  // Three gradient buttons of the house style, from left to right.
  const controls::TOrvikButton* buttons[] = {panel_.btn_Cancel, panel_.btn_Close,
                                             panel_.btn_confirm};
  const std::string captions[] = {"취소"_cp949, "종료"_cp949, "확인"_cp949};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(text::fromQString(buttons[i]->Caption()), captions[i]);
    EXPECT_EQ(buttons[i]->GradientStyle(), controls::gsVertical);
    EXPECT_EQ(buttons[i]->EndColor(), controls::kHouseEndColor);
    EXPECT_EQ(buttons[i]->font().pixelSize(), 13);
    if (i > 0) {
      EXPECT_LT(buttons[i - 1]->x(), buttons[i]->x());
    }
  }
}

// With the database down: the items that check it say so and go on; the others go on at once.
TEST_F(OperatorPanelTest, DatabaseCheckComesFirstOnlyWhereTheItemHasOne) {
  std::vector<std::pair<app::OperatorWindow, std::size_t>> opened;  // with the boxes shown then
  for (app::OperatorWindow kind : {app::OperatorWindow::kBankCodes, app::OperatorWindow::kPayees}) {
    window_.SetWindowOpener(
        kind, [this, kind, &opened] { opened.emplace_back(kind, dialogs_.texts().size()); });
  }
  const std::string missing = "데이터베이스에 접속할 수 없습니다. 확인하시기 바랍니다."_cp949;
  struct Case {
    const char* submenu;
    const char* caption;
    std::vector<std::string> boxes;
    std::optional<app::OperatorWindow> opens;  // with every box shown before it
    bool showsLoginPanel;
    const char* logLine;
  };
  const Case cases[] = {
      {"코드설정", "은행코드", {}, app::OperatorWindow::kBankCodes, false, nullptr},
      {"환경설정", "거래처 설정", {missing}, app::OperatorWindow::kPayees, false, nullptr},
      {"환경설정", "거래은행 설정", {missing}, std::nullopt, true, nullptr},
      {"코드설정", "불능코드", {}, std::nullopt, false, "TFrm_ErrCode window not available"},
      {"데이타베이스 관리",
       "OPTIMIZER",
       {missing},
       std::nullopt,
       false,
       "Tfrm_Optimize window not available"},
      {"업  무",
       "개시전문 보내기",
       {},
       std::nullopt,
       false,
       "N15Click refused, server not running"},
      {"업  무>가상계좌",
       "재개시(국민) 전송",
       {},
       std::nullopt,
       false,
       "mn_KBReStartClick refused, server not running"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    dialogs_.clear();
    opened.clear();
    window_.HideLoginPanel();
    mainItem(c.submenu, c.caption)->trigger();
    EXPECT_EQ(dialogs_.texts(), c.boxes);
    if (c.opens) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].first, *c.opens);
      EXPECT_EQ(opened[0].second, c.boxes.size());
    } else {
      EXPECT_TRUE(opened.empty());
    }
    EXPECT_EQ(panel_.isVisible(), c.showsLoginPanel);
    if (c.logLine != nullptr) {
      EXPECT_TRUE(logShows(c.logLine)) << c.logLine;
    }
  }
}

// The top items in screen order, "|" bars between the main menu's and separators ("-") between
// the pop-up menu's groups; the pop-up menu is the log's context menu.
TEST_F(OperatorPanelTest, MenusShowTheirTopItemsInOrder) {
  const auto captions = [](const QList<QAction*>& actions) {
    std::vector<std::string> texts;
    for (const QAction* action : actions) {
      texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    return texts;
  };
  EXPECT_EQ(captions(window_.menuBar()->actions()),
            (std::vector<std::string>{"환경설정", "|", "코드설정", "|", "업  무", "|",
                                      "데이타베이스 관리", "|", "프로그램 종료"}));
  for (const QAction* action : window_.menuBar()->actions()) {
    EXPECT_EQ(action->isEnabled(), action->text() != QStringLiteral("|"));
  }
  EXPECT_EQ(
      captions(window_.PopupMenu1->actions()),
      (std::vector<std::string>{"환경설정", "옵션설정", "코드설정", "-", "개시전문", "종료전문",
                                "-", "데이터베이스 선택", "데이터베이스 관리", "-", "종료"}));

  emit window_.Memo1->customContextMenuRequested(QPoint(5, 5));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_.PopupMenu1->isVisible(); }, 2000));
  window_.PopupMenu1->close();
}

}  // namespace
}  // namespace kovo::window
