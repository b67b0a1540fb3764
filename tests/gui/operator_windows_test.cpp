// The operator windows as views over their logic, offscreen: the byte-counting input limits,
// the controls reaching the logic, the states the buttons switch, Enter and the account key
// filter, the covered SMS tab, and the database kind window's results.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "admin/database_kind/database_kind_window.h"
#include "admin/forms/input_limits.h"
#include "admin/master_data/record_window.h"
#include "admin/network/network_config_window.h"
#include "admin/options/option_window.h"
#include "controls/orvik_button.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "tests/support/operator_form_fixture.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::admin {
namespace {

// Turns a UTF-8 literal into a QString, so Hangul in the test sources reaches the widgets as
// characters rather than raw bytes.
QString Korean(const char* utf8) { return QString::fromUtf8(utf8); }

// Each case gives a text, a byte limit, whether only digits may pass, and whether the validator
// should call the whole text Acceptable. The line edit at the end checks the same rules one key at
// a time.
TEST(InputLimitsTest, EditsCountCp949BytesAndRefuseWhatGoesPast) {
  // The QLineEdit below is a widget, and widgets need a QApplication to exist before they are
  // made.
  TestGuiApplication();
  struct Case {
    const char* text;
    int maxBytes;
    bool digitsOnly;
    bool accepted;
  };
  // Each row is text, byte limit, digits-only, expected acceptance. The empty text is the edge
  // case: it is accepted even under a digits-only rule.
  const Case cases[] = {
      {"홍길동홍길동홍길동홍", 20, false, true},    // ten Korean characters: 20 bytes
      {"홍길동홍길동홍길동홍A", 20, false, false},  // 21 bytes
      {"ABCDEFGHIJKLMNOPQRST", 20, false, true},
      {"1234", 4, true, true},
      {"12345", 4, true, false},
      {"12a", 4, true, false},
      {"", 4, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh validator for each case, so no limit or mode carries over from the case before.
    Cp949Validator validator(c.maxBytes, c.digitsOnly);
    QString input = Korean(c.text);
    // validate() takes the cursor position by reference; only the returned state is checked here.
    int position = 0;
    EXPECT_EQ(validator.validate(input, position) == QValidator::Acceptable, c.accepted);
  }
  QLineEdit edit;
  AcceptOnlyDigits(edit, 4);
  // keyClicks sends each character as its own key event. "12" passes, 'a' is refused as a
  // non-digit, "3" and "4" fill the four places, and "5" is refused as a fifth byte.
  QTest::keyClicks(&edit, QStringLiteral("12a345"));
  EXPECT_EQ(edit.text(), QStringLiteral("1234"));
}

// server_, log_, db_, dialogs_, Exec, QueryRows and Texts come from OperatorFormFixture. SetUp
// makes sure the GUI application exists before any window is built.
class OperatorWindowsTest : public OperatorFormFixture {
 protected:
  void SetUp() override { TestGuiApplication(); }

  // The focus checks below need the window active, since hasFocus is only true in the active
  // window. The ASSERT returns from this helper only, so the calling test records the failure and
  // goes on.
  template <typename Window>
  void Activate(Window& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // Passed by reference into each option window's context. The tests set fields before building a
  // window and read them back after a save. folder_ supplies the config ini path the windows read
  // and write.
  SharedSettings settings_;
  TestConfigFolder folder_;
};

TEST_F(OperatorWindowsTest, TheOptionWindowCoversItsSmsTabWithoutAnSmsIdAndTiesItsControls) {
  // EXT_MODE on with '/opt/run' as its contents is what fills and enables edt_path below.
  Exec("INSERT INTO opt VALUES ('EXT_MODE', 1, '/opt/run'), ('PASS_CHK', 0, '')");
  settings_.gbSEND_SOCK_TIME = 400;
  OptionWindowContext context{server_, settings_, log_, folder_.configIniPath(), {}, {}};
  {
    // Built inside its own block so this window is gone before settings_ gains an SMS id and a
    // second window is made.
    Tkv_option_frm window(context);
    // isVisibleTo the parent is used because the window is never shown here. Without an SMS id the
    // panel that covers the SMS tab is visible.
    EXPECT_TRUE(window.Pn_Grd->isVisibleTo(window.Pn_Grd->parentWidget()));
    EXPECT_EQ(window.edt_path->text(), QStringLiteral("/opt/run"));
    EXPECT_TRUE(window.edt_path->isEnabled());
    // Unticking the mode disables the path edit, clears it, and empties the form's stored value
    // too, not only the widget.
    window.chk_extmode->setChecked(false);
    EXPECT_FALSE(window.edt_path->isEnabled());
    EXPECT_EQ(window.edt_path->text(), QString());
    EXPECT_EQ(window.form().controls().edt_path, "");
    // Typed one character at a time (key clicks cannot carry Hangul).
    for (const QChar c : Korean("가나다라마바사아자차카")) window.ed_VACCT_InAcctName->insert(c);
    // Eleven characters are inserted but only ten survive: the eleventh would go past 20 CP949
    // bytes. The form holds the CP949 bytes of what was kept.
    EXPECT_EQ(window.form().controls().ed_VACCT_InAcctName, text::toCp949("가나다라마바사아자차"));
    window.ed_passCycle->clear();
    // 'x' is refused as a non-digit and "4" past the limit, leaving "123".
    QTest::keyClicks(window.ed_passCycle, QStringLiteral("1x234"));
    EXPECT_EQ(window.form().controls().ed_passCycle, "123");
  }
  // With an SMS id the covering panel is hidden in the window built next.
  settings_.gbSmsID = "SMS01";
  Tkv_option_frm window(context);
  EXPECT_FALSE(window.Pn_Grd->isVisibleTo(window.Pn_Grd->parentWidget()));
  Activate(window);
  // The window opens with the focus on chk_srmode.
  EXPECT_TRUE(window.chk_srmode->hasFocus());
  QTest::keyClick(window.chk_srmode, Qt::Key_Return);  // on to the next control, unticked
  EXPECT_TRUE(window.chk_UserConn->hasFocus());
  EXPECT_FALSE(window.chk_srmode->isChecked());
  window.spe_NotiTime->setFocus();
  // Enter on the spin edit moves the focus to the save button; it does not press it.
  QTest::keyClick(window.spe_NotiTime, Qt::Key_Enter);
  EXPECT_TRUE(window.btn_save->hasFocus());
}

// The keys of an operator on the SMS tab: Tab from the tab bar goes round the window, Space and
// typing go to the controls themselves, and Return on "저 장" saves. Behind the empty panel the
// SMS settings take none of it and the save leaves their rows alone; with an SMS id they are
// reached and stored. A notice interval above what the spin edit shows stays as stored until
// the operator moves the spin edit.
TEST_F(OperatorWindowsTest, TheCoveredSmsSettingsTakeNoKeysAndASaveKeepsWhatItCannotShow) {
  // Every row the save may write exists beforehand, so row() finds each one it looks up.
  Exec(
      "INSERT INTO opt (id, value, contents) VALUES ('SR_MODE', 0, '0'), ('EXT_MODE', 0, ''), "
      "('AUTO_MODE', 0, ''), ('PASS_CHK', 90, ''), ('VACCT_MODE', 0, ''), "
      "('SMS_AUTO_SU_SUCCESS', 0, ''), ('SMS_AUTO_SU_ERR', 0, ''), "
      "('SMS_AUTO_JI_SUCCESS', 0, ''), ('SMS_AUTO_TA_ERR', 0, ''), ('SMS_SU_WORKER', 0, '')");
  // QueryRows joins a row's columns with '|', so "1|" means value 1 with empty contents. at(0)
  // throws if the id has no row.
  const auto row = [&](const char* id) {
    return QueryRows(db_.connection(),
                     std::string("SELECT value, contents FROM opt WHERE id = '") + id + "'")
        .at(0);
  };
  const auto notiTime = [&] {
    // An empty string comes back when the key is missing, so a save that drops it shows as a
    // mismatch.
    return IniFile(folder_.configIniPath()).readString("OPTION", "CLIENT_NOTI_TIME", "");
  };
  struct Case {
    const char* smsId;
    bool reached;
  };
  // An empty SMS id leaves the SMS tab covered; "SMS01" uncovers it.
  for (const Case c : {Case{"", false}, Case{"SMS01", true}}) {
    SCOPED_TRACE(c.smsId);
    // The database rows, the ini file and the settings are reset each round, so the second case
    // never sees what the first one saved.
    Exec("UPDATE opt SET value = 0, contents = '' WHERE id LIKE 'SMS%'");
    folder_.writeConfig("[OPTION]\r\nCLIENT_NOTI_TIME=300\r\nSEND_SOCK_TIME=400\r\n");
    settings_ = SharedSettings{};
    settings_.gbCLIENT_NOTI_TIME = 300;  // as start-up reads it
    settings_.gbSEND_SOCK_TIME = 400;
    settings_.gbSmsID = c.smsId;
    dialogs_.clear();
    Tkv_option_frm window({server_, settings_, log_, folder_.configIniPath(), {}, {}});
    Activate(window);
    // The stored 300 is above what the spin edit shows, so it displays 60; the saves below must
    // still write 300.
    EXPECT_EQ(window.spe_NotiTime->value(), 60);

    window.page_Option->tabBar()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.page_Option->tabBar(), Qt::Key_Right);
    // Two presses of Right move from the first tab to index 2, the SMS tab.
    QTest::keyClick(window.page_Option->tabBar(), Qt::Key_Right);
    ASSERT_EQ(window.page_Option->currentIndex(), 2);
    std::set<QWidget*> reached;
    // Thirty Tab presses are meant to go round the whole window. The set keeps each widget the
    // focus passed through once.
    for (int press = 0; press < 30; ++press) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached.insert(QApplication::focusWidget());
    }
    const std::vector<QWidget*> sms = {window.chk_sms_Su_Success, window.chk_sms_Su_Err,
                                       window.chk_sms_Ji_Success, window.chk_sms_Ta_Err,
                                       window.ed_sms_Su_Phone,    window.ed_sms_ji_Phone,
                                       window.ed_sms_Ta_phone};
    for (QWidget* control : sms) {
      EXPECT_EQ(reached.count(control), c.reached ? 1u : 0u) << control->objectName().toStdString();
    }
    // Keys are sent to the controls directly, not through focus. Covered, the space ticks nothing
    // and the digits land nowhere that is saved.
    QTest::keyClick(window.chk_sms_Su_Err, Qt::Key_Space);
    QTest::keyClicks(window.ed_sms_Su_Phone, QStringLiteral("0212345678"));
    EXPECT_EQ(window.chk_sms_Su_Err->isChecked(), c.reached);

    // TabFocusReason gives the button keyboard focus the way Tab would, so Return presses it.
    window.btn_save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.btn_save, Qt::Key_Return);

    EXPECT_EQ(Texts(), std::vector<std::string>{"선택하신 옵션 설정이 저장 되었습니다."});
    // In the covered case the rows keep the values the reset gave them.
    EXPECT_EQ(row("SMS_AUTO_SU_ERR"), c.reached ? "1|" : "0|");
    EXPECT_EQ(row("SMS_SU_WORKER"), c.reached ? "0|0212345678" : "0|");
    EXPECT_EQ(settings_.gbSMS_AUTO_SU_ERR, c.reached);
    // The spin edit was not touched, so the saved interval is still the start-up 300, not the 60
    // it displayed.
    EXPECT_EQ(notiTime(), "300");
    EXPECT_EQ(settings_.gbCLIENT_NOTI_TIME, 300);

    // Moved by one step, the spin edit's value is what the operator chose.
    window.spe_NotiTime->setFocus(Qt::TabFocusReason);
    // One step down from the shown 60 gives 59. That value, not 300, reaches both the ini file and
    // the settings.
    QTest::keyClick(window.spe_NotiTime, Qt::Key_Down);
    window.btn_save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.btn_save, Qt::Key_Return);
    EXPECT_EQ(notiTime(), "59");
    EXPECT_EQ(settings_.gbCLIENT_NOTI_TIME, 59);
  }
}

TEST_F(OperatorWindowsTest, TheRecordWindowSwitchesStatesAndItsEntriesReachTheEditor) {
  // The allbank rows fill the bank combo box.
  Exec("INSERT INTO allbank VALUES ('20', 'WOORI'), ('04', 'KB')");
  RecordWindow window(MasterTableDescription(MasterTable::kTradingBanks), {server_, log_});
  Activate(window);
  // The window starts browsing: Insert is usable and the entry panel is locked.
  EXPECT_TRUE(window.btn_Insert->isEnabled());
  EXPECT_FALSE(window.pnl_entry->isEnabled());

  // Inserting swaps the states: entries open, the grid and Exit locked until the edit ends.
  window.btn_Insert->click();
  EXPECT_TRUE(window.pnl_entry->isEnabled());
  EXPECT_FALSE(window.pnl_grid->isEnabled());
  EXPECT_FALSE(window.btn_Exit->isEnabled());
  // entry() looks a control up by name. qobject_cast yields null if it is not of the expected
  // type.
  auto* bank = qobject_cast<QComboBox*>(window.entry("cbk_BankName"));
  EXPECT_TRUE(bank->hasFocus());
  bank->setCurrentIndex(bank->findText(QStringLiteral("WOORI")));
  QTest::keyClick(bank, Qt::Key_Return);  // moves on to the account
  auto* account = qobject_cast<QLineEdit*>(window.entry("ed_PrtBankNo"));
  EXPECT_TRUE(account->hasFocus());
  QTest::keyClicks(account, QStringLiteral("1002-123456789"));
  // The single dash is refused, with one message for it.
  EXPECT_EQ(Texts(), std::vector<std::string>{"숫자만 입력할수 있습니다"});
  EXPECT_EQ(account->text(), QStringLiteral("1002123456789"));
  QTest::keyClick(account, Qt::Key_Return);
  QTest::qWait(20);  // the account is checked once the focus has left
  // Once checked, the entry shows the account with dashes; the row saved below stores the digits
  // only.
  EXPECT_EQ(account->text(), QStringLiteral("1002-123-456789"));
  // "firm9" is stored as FIRM9, so the entry upper-cases its input.
  QTest::keyClicks(window.entry("dbe_CorCode"), QStringLiteral("firm9"));
  qobject_cast<QCheckBox*>(window.entry("dck_Vflag"))->setChecked(true);

  window.btn_Save->click();
  EXPECT_FALSE(window.pnl_entry->isEnabled());
  // TR_GUBUNCODE is 'Y' and SUMFLAG 0 after dck_Vflag was ticked.
  EXPECT_EQ(QueryRows(db_.connection(),
                      "SELECT BANKID, MOBANKNO, BankName, FIRMID, SUMFLAG, TR_GUBUNCODE FROM bank"),
            std::vector<std::string>{"20|1002123456789|WOORI|FIRM9|0|Y"});
  EXPECT_EQ(window.grid->rowCount(), 1);
  // The grid shows the account with dashes again, in column 2.
  EXPECT_EQ(window.grid->item(0, 2)->text(), QStringLiteral("1002-123-456789"));
}

// The account is checked when its entry is left, also by a click on Save; the message does
// not stop the save.
TEST_F(OperatorWindowsTest, ASaveClickedFromTheAccountEntryChecksTheAccountFirst) {
  Exec("INSERT INTO allbank VALUES ('20', 'WOORI')");
  RecordWindow window(MasterTableDescription(MasterTable::kTradingBanks), {server_, log_});
  Activate(window);
  window.btn_Insert->click();
  auto* bank = qobject_cast<QComboBox*>(window.entry("cbk_BankName"));
  bank->setCurrentIndex(0);
  auto* account = qobject_cast<QLineEdit*>(window.entry("ed_PrtBankNo"));
  account->setFocus();
  QTest::keyClicks(account, QStringLiteral("12345"));

  // A real mouse click moves the focus off the account entry, which starts the account check
  // before the save runs.
  QTest::mouseClick(window.btn_Save, Qt::LeftButton);

  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "해당은행에 대한 계좌번호가 적절하지 않습니다. 확인하시기 바랍니다."});
  // The short account "12345" is saved as typed, despite the message.
  EXPECT_EQ(QueryRows(db_.connection(), "SELECT BANKID, MOBANKNO FROM bank"),
            std::vector<std::string>{"20|12345"});
  QTest::qWait(20);
  // The wait gives any delayed check a chance to run; it must not add a second message.
  EXPECT_EQ(Texts().size(), 1u);  // checked once
}

TEST_F(OperatorWindowsTest, TheNetworkWindowEditsTheRowThroughItsEntries) {
  // This window is not shown. Clicking the buttons still drives its states.
  Tfrm_AppCfg window({server_, log_});
  EXPECT_EQ(window.btn_Edit->text(), Korean("입  력"));
  EXPECT_FALSE(window.pnl_entries->isEnabled());
  window.btn_Edit->click();
  EXPECT_TRUE(window.pnl_entries->isEnabled());
  // Opening the edit fills the entries from the config row, SERVICEDIV included.
  EXPECT_EQ(window.entry("SERVICEDIV")->text(), QStringLiteral("QX2"));
  QTest::keyClicks(window.entry("NORVAID"), QStringLiteral("kovo01"));
  // The time 09:05:07 is stored as TRANSTIME "090507".
  window.dt_Start->setTime(QTime(9, 5, 7));
  window.btn_Save->click();
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"수정된 환경설정부분은 서버를 재시작 하여야 적용됩니다."});
  EXPECT_EQ(QueryRows(db_.connection(), "SELECT NORVAID, TRANSTIME, UP_TRANSPORT FROM config"),
            std::vector<std::string>{"KOVO01|090507|20001"});
  // After the save the Edit button's caption changes from its first one.
  EXPECT_EQ(window.btn_Edit->text(), Korean("수 정"));
}

// Enter presses no toolbar button: not in a grid, not in a list, not from wherever the focus
// is when a window opens.
TEST_F(OperatorWindowsTest, EnterInAGridOrAListPressesNoButton) {
  // The rows give each window something in its grid and bank combo.
  Exec("INSERT INTO allbank VALUES ('20', 'WOORI')");
  Exec("INSERT INTO daesang (BANKID, BANKNO, NAME) VALUES ('20', '123', 'KIM')");
  Exec("INSERT INTO bank (BANKID, BankName, MOBANKNO) VALUES ('20', 'W', '1')");
  // Each table is paired with the control that takes the focus when Return is pressed.
  const std::pair<MasterTable, const char*> records[] = {
      {MasterTable::kPayees, "grid"}, {MasterTable::kSecurityCards, "cbk_BankName"}};
  for (const auto& [table, control] : records) {
    SCOPED_TRACE(control);
    RecordWindow window(MasterTableDescription(table), {server_, log_});
    Activate(window);
    auto* target = window.findChild<QWidget*>(QString::fromLatin1(control));
    ASSERT_NE(target, nullptr);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    // Not editing means Return did not press Insert; still visible means it did not press Exit.
    EXPECT_FALSE(window.editor().editing());
    EXPECT_TRUE(window.isVisible());
  }
  {
    Tfrm_AppCfg window({server_, log_});
    Activate(window);
    // Return is sent to the window itself, wherever the focus landed on opening.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_FALSE(window.form().editing());
    EXPECT_TRUE(window.isVisible());
  }
  {
    settings_.gbSEND_SOCK_TIME = 400;
    Tkv_option_frm window({server_, settings_, log_, folder_.configIniPath(), {}, {}});
    Activate(window);
    window.ed_passCycle->setFocus();
    QTest::keyClick(window.ed_passCycle, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
  }
  // No window showed a message for any of the Return presses.
  EXPECT_TRUE(Texts().empty());
}

// Enter on a focused toolbar button presses it, as on the desktop, and no button becomes the
// default one; the network window opens with the focus on Edit.
TEST_F(OperatorWindowsTest, EnterOnAFocusedToolbarButtonPressesIt) {
  {
    RecordWindow window(MasterTableDescription(MasterTable::kPayees), {server_, log_});
    Activate(window);
    window.btn_Insert->setFocus();
    // Return on a focused Insert starts the edit and moves the focus to the first entry.
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(window.editor().editing());
    EXPECT_TRUE(window.entry("dbcb_BankID")->hasFocus());
    window.btn_Cancel->setFocus();
    // Key_Enter on a focused button presses it just as Return does.
    QTest::keyClick(window.focusWidget(), Qt::Key_Enter);
    EXPECT_FALSE(window.editor().editing());
    // A button that had the focus has not become the default one.
    window.grid->setFocus();
    QTest::keyClick(window.grid, Qt::Key_Return);
    EXPECT_FALSE(window.editor().editing());
  }
  Tfrm_AppCfg window({server_, log_});
  Activate(window);
  // The network window opens with Edit focused. Nothing below holds if it does not, hence the
  // ASSERT.
  ASSERT_TRUE(window.btn_Edit->hasFocus());
  QTest::keyClick(window.focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(window.form().editing());
  // Starting the edit puts the focus on SERVERIP.
  EXPECT_TRUE(window.entry("SERVERIP")->hasFocus());
  QTest::keyClicks(window.entry("NORVAID"), QStringLiteral("kovo01"));
  window.btn_Save->setFocus();
  QTest::keyClick(window.focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(window.form().editing());
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"수정된 환경설정부분은 서버를 재시작 하여야 적용됩니다."});
  EXPECT_EQ(QueryRows(db_.connection(), "SELECT NORVAID FROM config"),
            std::vector<std::string>{"KOVO01"});
  window.btn_Exit->setFocus();
  // Exit pressed by Return closes the window.
  QTest::keyClick(window.focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(window.isVisible());
}

// Enter in the network window's entries moves on: to the next one in tab order, or to the
// control its rule names.
TEST_F(OperatorWindowsTest, EnterInTheNetworkWindowsEntriesMovesOn) {
  Tfrm_AppCfg window({server_, log_});
  Activate(window);
  window.btn_Edit->click();
  // Each pair is an entry and the control Return should move to. OPT leads out of the entries to
  // the start time.
  const std::pair<QWidget*, QWidget*> moves[] = {
      {window.entry("SERVERIP"), window.entry("TRANSPORT")},
      {window.entry("TRANSPORT"), window.entry("RECVPORT")},
      {window.entry("RECVPORT"), window.entry("NORVAID")},
      {window.entry("NORVAID"), window.entry("SERVICEDIV")},
      {window.entry("SERVICEDIV"), window.entry("UP_SERVERIP")},
      {window.entry("UP_SERVERIP"), window.entry("UP_TRANSPORT")},
      {window.entry("UP_TRANSPORT"), window.entry("OPT")},
      {window.entry("OPT"), window.dt_Start},
      {window.dt_Start, window.dt_End},
  };
  for (const auto& [from, to] : moves) {
    SCOPED_TRACE(from->objectName().toStdString());
    from->setFocus();
    // The key goes to whatever holds the focus, so a step that went wrong shows in the message.
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(to->hasFocus()) << window.focusWidget()->objectName().toStdString();
  }
  // None of the Return presses ended the edit.
  EXPECT_TRUE(window.form().editing());
}

// Escape closes a window as its Exit button would: not while an edit is open, when Exit is
// disabled and the edit would be lost.
TEST_F(OperatorWindowsTest, EscapeClosesAWindowOnlyWhileExitIsEnabled) {
  {
    RecordWindow window(MasterTableDescription(MasterTable::kBankCodes), {server_, log_});
    Activate(window);
    window.btn_Insert->click();
    QTest::keyClicks(window.entry("dbe_code"), QStringLiteral("77"));
    // Escape during the edit keeps the window and what was typed, which shows as BANKID in the
    // editor.
    QTest::keyClick(window.entry("dbe_code"), Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.editor().editing());
    EXPECT_EQ(window.editor().Value("BANKID"), "77");
    window.btn_Cancel->click();
    // After Cancel, Exit is enabled again and the same key closes the window.
    QTest::keyClick(window.grid, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
  }
  Tfrm_AppCfg window({server_, log_});
  Activate(window);
  window.btn_Edit->click();
  QTest::keyClick(window.entry("SERVERIP"), Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.form().editing());
  window.btn_Cancel->click();
  // The network window closes on Escape sent to the window itself once the edit is cancelled.
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(OperatorWindowsTest, TheDatabaseKindWindowClosesWithItsResults) {
  // KIND=1 makes the window open showing "MS-SQL".
  folder_.writeConfig("[DATABASE]\r\nKIND=1\r\n");
  {
    Tfrm_DatabaseSelect window(folder_.configIniPath());
    EXPECT_EQ(window.cmb_dbselect->currentText(), QStringLiteral("MS-SQL"));
    window.cmb_dbselect->setCurrentIndex(2);
    window.btn_cancel->Click();  // does nothing
    EXPECT_EQ(window.result(), 0);
    // The close handler is called directly. It sets the close result and writes nothing, so KIND
    // stays "1" even though index 2 was chosen.
    window.btn_closeClick();
    EXPECT_EQ(window.result(), Tfrm_DatabaseSelect::kResultClose);
    EXPECT_EQ(IniFile(folder_.configIniPath()).readString("DATABASE", "KIND", ""), "1");
  }
  Tfrm_DatabaseSelect window(folder_.configIniPath());
  window.cmb_dbselect->setCurrentIndex(2);
  // Save writes the chosen index 2 as KIND and sets the OK result.
  window.btn_save->Click();
  EXPECT_EQ(window.result(), Tfrm_DatabaseSelect::kResultOk);
  EXPECT_EQ(IniFile(folder_.configIniPath()).readString("DATABASE", "KIND", ""), "2");
}

}  // namespace
}  // namespace kovo::admin
