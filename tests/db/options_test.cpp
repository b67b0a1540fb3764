/*
 * Tests ReadOptionsAtStartup, which fills settings from the rows of table opt and seeds missing
 * option groups, and ReadOptionSection, which reads the [OPTION] keys of config.ini. Every read
 * starts from StaleSettings, so a variable the read leaves unassigned shows up when Describe texts
 * are compared. Afterwards TableRows reads opt in write order, which shows exactly which seed rows
 * the read added. The case tables run in loops: the table is emptied, the rows are inserted and
 * the settings are reset before each case, so no case sees another's rows.
 */
#include "server/core/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_database.h"

namespace kovo {
namespace {

// One row of table opt; no value means NULL.
struct OptRow {
  // Option name as stored; trailing blanks and letter case are kept so cases can test how the read
  // matches them.
  std::string id;
  std::optional<std::string> value;
  std::optional<std::string> contents;
  // Defaulted comparison covers all three columns, so a NULL column and an empty string are
  // unequal.
  bool operator==(const OptRow&) const = default;
};

// gtest uses this overload to print OptRow values in failure messages; contents are quoted so that
// '' and NULL stay distinct in the output.
void PrintTo(const OptRow& row, std::ostream* out) {
  *out << "{'" << row.id << "', " << row.value.value_or("NULL") << ", "
       << (row.contents ? "'" + *row.contents + "'" : std::string("NULL")) << "}";
}

// Every variable the option rows set, one per line, so a mismatch shows which one.
std::string Describe(const SharedSettings& s) {
  std::string text;
  auto line = [&](const char* name, const std::string& value) {
    text += std::string(name) + "=" + value + "\n";
  };
  // gbCLIENT_NOTI_TIME and gbSEND_SOCK_TIME are left out because they come from config.ini rather
  // than from opt rows.
  line("gbSR_MODE", std::to_string(s.gbSR_MODE));
  line("gbEXT_MODE", std::to_string(s.gbEXT_MODE));
  line("gbExtPath", s.gbExtPath);
  line("gbSMS_AUTO_SU_SUCCESS", std::to_string(s.gbSMS_AUTO_SU_SUCCESS));
  line("gbSMS_AUTO_SU_ERR", std::to_string(s.gbSMS_AUTO_SU_ERR));
  line("gbSMS_AUTO_JI_SUCCESS", std::to_string(s.gbSMS_AUTO_JI_SUCCESS));
  line("gbSMS_AUTO_JI_ERR", std::to_string(s.gbSMS_AUTO_JI_ERR));
  line("gbSMS_AUTO_TA_ERR", std::to_string(s.gbSMS_AUTO_TA_ERR));
  line("gbSMS_SU_WORKER", s.gbSMS_SU_WORKER);
  line("gbSMS_JI_WORKER", s.gbSMS_JI_WORKER);
  line("gbSMS_TA_WORKER", s.gbSMS_TA_WORKER);
  line("gbVACCT_RESP_RECVER", s.gbVACCT_RESP_RECVER);
  line("gbVACCT_RESP_CANCEL", std::to_string(s.gbVACCT_RESP_CANCEL));
  line("gbVACCT_RESP_CODE", s.gbVACCT_RESP_CODE);
  return text;
}

// Settings as a running server might hold them before a new read: every option set, so a
// variable the read forgets to assign shows up.
SharedSettings StaleSettings() {
  SharedSettings s;
  s.gbSR_MODE = 1;
  s.gbEXT_MODE = 1;
  s.gbExtPath = "/stale";
  s.gbSMS_AUTO_SU_SUCCESS = s.gbSMS_AUTO_SU_ERR = s.gbSMS_AUTO_JI_SUCCESS = true;
  s.gbSMS_AUTO_JI_ERR = s.gbSMS_AUTO_TA_ERR = true;
  s.gbSMS_SU_WORKER = s.gbSMS_JI_WORKER = s.gbSMS_TA_WORKER = "stale";
  s.gbVACCT_RESP_RECVER = s.gbVACCT_RESP_CODE = "stale";
  s.gbVACCT_RESP_CANCEL = true;
  // These two config.ini values are also set stale, so OptionSectionTest can show that a missing
  // key still resets them to its default.
  s.gbCLIENT_NOTI_TIME = 99;
  s.gbSEND_SOCK_TIME = 99;
  return s;
}

// Log lines are compared byte for byte, so these CP949 texts must match exactly what the read
// writes.
const std::string kCheckOn =
    "<<---사용자 연결상태(Ping)체크를 수행합니다------------------>>"_cp949;
const std::string kCheckOff =
    "<<---사용자의 연결상태를 체크 하지 않습니다------------------>>"_cp949;

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database settings must be in place before connect, because the connection is opened with
    // them.
    server_.Mydb1().setSettings(db_.settings());
    server_.Mydb1().connect();
  }

  void Insert(const std::vector<OptRow>& rows) {
    db::Connection& c = db_.connection();
    for (const OptRow& row : rows) {
      // value is spliced in unquoted, so "0" or "1" is stored as a number and nullopt becomes
      // NULL; contents go through quote so quotes in the text are escaped.
      c.exec("INSERT INTO opt (id, value, contents) VALUES (" + c.quote(row.id) + ", " +
             (row.value ? *row.value : "NULL") + ", " +
             (row.contents ? c.quote(*row.contents) : "NULL") + ")");
    }
  }

  // The table in the order its rows were written (no key, so a scan follows insertion).
  std::vector<OptRow> TableRows() {
    std::vector<OptRow> rows;
    db::Result result = db_.connection().query("SELECT id, value, contents FROM opt");
    while (result.next()) {
      OptRow row{result.value("id"), std::nullopt, std::nullopt};
      // The isNull checks keep NULL columns as nullopt, so they compare unequal to rows holding
      // empty strings.
      if (!result.isNull("value")) row.value = result.value("value");
      if (!result.isNull("contents")) row.contents = result.value("contents");
      rows.push_back(row);
    }
    return rows;
  }

  // Returns the alive-check decision; the read writes into settings_ and logs through log_.
  AliveCheckState Read() { return ReadOptionsAtStartup(server_, settings_, log_); }

  TestDatabase db_;
  database::ServerDatabase server_;
  SharedSettings settings_ = StaleSettings();
  RecordingLog log_;
};

// Builds the rows the read inserts for a missing group: value 0 and empty contents.
std::vector<OptRow> Seeded(const std::vector<std::string>& ids) {
  std::vector<OptRow> rows;
  for (const std::string& id : ids) rows.push_back({id, "0", ""});
  return rows;
}

// The order matters because TableRows keeps write order; these nine seeds are written before the
// two virtual-account seeds, 9 + 2 = 11 rows.
const std::vector<std::string> kPassAndSmsIds = {
    "PASS_CHK",        "SMS_AUTO_SU_SUCCESS", "SMS_AUTO_SU_ERR", "SMS_AUTO_JI_SUCCESS",
    "SMS_AUTO_JI_ERR", "SMS_AUTO_TA_ERR",     "SMS_SU_WORKER",   "SMS_JI_WORKER",
    "SMS_TA_WORKER"};

TEST_F(OptionsTest, EmptyTableGetsTheElevenSeedRowsOnceAndEveryOptionOff) {
  // With no SR_MODE row the alive check stays Unchanged and nothing is logged.
  EXPECT_EQ(Read(), AliveCheckState::Unchanged);
  EXPECT_TRUE(log_.lines().empty());
  // Comparing with a default SharedSettings shows that every stale option is switched off, not
  // only those whose seeded rows hold 0.
  EXPECT_EQ(Describe(settings_), Describe(SharedSettings{}));

  std::vector<OptRow> expected = Seeded(kPassAndSmsIds);
  for (const OptRow& row : Seeded({"VACCT_RESP_RECVER", "VACCT_RESP_CANCEL"})) {
    expected.push_back(row);
  }
  EXPECT_EQ(TableRows(), expected);

  // A second start finds every group and inserts nothing more.
  EXPECT_EQ(Read(), AliveCheckState::Unchanged);
  // A second read finds each group present and adds no duplicates.
  EXPECT_EQ(TableRows(), expected);
}

TEST_F(OptionsTest, VacctModeRowAloneStopsTheVirtualAccountSeeds) {
  // A VACCT_MODE row counts as the virtual-account group, yet the PASS and SMS seeds still follow
  // it.
  Insert({{"VACCT_MODE", "1", ""}});
  Read();

  std::vector<OptRow> expected = {{"VACCT_MODE", "1", ""}};
  for (const OptRow& row : Seeded(kPassAndSmsIds)) expected.push_back(row);
  EXPECT_EQ(TableRows(), expected);
  // With no RECVER, CANCEL or CODE rows, the stale virtual-account values are still cleared to
  // off.
  EXPECT_EQ(settings_.gbVACCT_RESP_RECVER, "");
  EXPECT_EQ(settings_.gbVACCT_RESP_CODE, "");
  EXPECT_FALSE(settings_.gbVACCT_RESP_CANCEL);
}

// Option names are found in any letter case, so groups written in lower case get no seeds.
TEST_F(OptionsTest, LowerCaseGroupsStopTheirSeeds) {
  Insert({{"sms_su_worker", "0", "0212345678"}, {"vacct_resp_code", "0", "0000"}});
  Read();

  // Only the PASS_CHK seed is added, because the lower-case rows stand for the SMS and
  // virtual-account groups.
  const std::vector<OptRow> expected = {{"sms_su_worker", "0", "0212345678"},
                                        {"vacct_resp_code", "0", "0000"},
                                        {"PASS_CHK", "0", ""}};
  EXPECT_EQ(TableRows(), expected);
  EXPECT_EQ(settings_.gbSMS_SU_WORKER, "");  // SMS ids are told apart by case
  // A virtual-account value is read whatever the case of its id.
  EXPECT_EQ(settings_.gbVACCT_RESP_CODE, "0000");
}

TEST_F(OptionsTest, RowsSetTheirVariables) {
  struct Case {
    const char* label;
    std::vector<OptRow> rows;
    std::function<void(SharedSettings&)> expect;  // applied to all-off settings
  };
  const Case cases[] = {
      {"SR_MODE 1", {{"SR_MODE", "1", ""}}, [](SharedSettings& s) { s.gbSR_MODE = 1; }},
      {"SR_MODE 2 is off", {{"SR_MODE", "2", ""}}, [](SharedSettings&) {}},
      {"SR_MODE NULL is off", {{"SR_MODE", std::nullopt, "1"}}, [](SharedSettings&) {}},
      {"EXT_MODE 1 takes the path",
       {{"EXT_MODE", "1", " /opt/kovo/recv hook.sh "}},
       [](SharedSettings& s) {
         // EXT_MODE value 1 switches the mode on and takes the path from contents exactly as
         // stored, blanks included.
         s.gbEXT_MODE = 1;
         s.gbExtPath = " /opt/kovo/recv hook.sh ";
       }},
      {"EXT_MODE 0 drops the path", {{"EXT_MODE", "0", "/opt/kovo/x"}}, [](SharedSettings&) {}},
      {"SMS switches and numbers",
       {{"SMS_AUTO_SU_SUCCESS", "1", ""},
        {"SMS_AUTO_SU_ERR", "0", ""},
        {"SMS_AUTO_JI_SUCCESS", "1", ""},
        {"SMS_AUTO_JI_ERR", "2", ""},
        {"SMS_AUTO_TA_ERR", "1", ""},
        {"SMS_SU_WORKER", "0", "0212345678"},
        {"SMS_JI_WORKER", "0", " 010-1234 "},
        {"SMS_TA_WORKER", "0", "01099998888"}},
       [](SharedSettings& s) {
         // Only value 1 switches an SMS flag on; JI_ERR holds 2 and stays off.
         s.gbSMS_AUTO_SU_SUCCESS = s.gbSMS_AUTO_JI_SUCCESS = s.gbSMS_AUTO_TA_ERR = true;
         s.gbSMS_SU_WORKER = "0212345678";
         // Worker contents are kept untrimmed.
         s.gbSMS_JI_WORKER = " 010-1234 ";
         s.gbSMS_TA_WORKER = "01099998888";
       }},
      {"SMS id with blanks after it",
       {{"SMS_AUTO_SU_ERR  ", "1", ""}, {"SMS_TA_WORKER\t ", "0", "0311112222"}},
       [](SharedSettings& s) {
         // Trailing blanks and a tab after an SMS id are ignored when the id is matched.
         s.gbSMS_AUTO_SU_ERR = true;
         s.gbSMS_TA_WORKER = "0311112222";
       }},
      {"SMS id in another letter case is ignored",
       {{"sms_auto_su_success", "1", ""}, {"SMS_Su_Worker", "0", "0212345678"}},
       [](SharedSettings&) {}},
      {"virtual-account options",
       {{"VACCT_RESP_RECVER", "0", "하로빈상사"_cp949},
        {"VACCT_RESP_CANCEL", "1", ""},
        {"VACCT_RESP_CODE", "0", "0000"}},
       [](SharedSettings& s) {
         // The payee name is kept as raw CP949 bytes.
         s.gbVACCT_RESP_RECVER = "하로빈상사"_cp949;
         s.gbVACCT_RESP_CANCEL = true;
         s.gbVACCT_RESP_CODE = "0000";
       }},
      {"virtual-account id in another letter case",
       {{"vacct_resp_recver", "0", "KIM"}, {"Vacct_Resp_Cancel", "1", ""}},
       [](SharedSettings& s) {
         // Virtual-account ids match in any letter case, unlike the SMS ids.
         s.gbVACCT_RESP_RECVER = "KIM";
         s.gbVACCT_RESP_CANCEL = true;
       }},
      {"virtual-account id is not trimmed, VACCT_MODE is skipped",
       {{"VACCT_RESP_CODE ", "0", "0000"},
        {"VACCT_MODE", "1", "X"},
        {"VACCT_RESP_CANCEL", "2", ""}},
       [](SharedSettings&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Emptying opt and resetting settings before each case keeps a previous case's rows and values
    // from leaking into this one.
    db_.connection().exec("DELETE FROM opt");
    Insert(c.rows);
    settings_ = StaleSettings();
    Read();

    // Expected values start all off, and the case applies only the changes its rows should cause.
    SharedSettings expected;
    c.expect(expected);
    EXPECT_EQ(Describe(settings_), Describe(expected));
  }
}

// Only contents decide the alive check, whatever the value column holds: exactly "1" disables it,
// while "1 " with a blank, empty or NULL contents enable it, and a missing row leaves it
// Unchanged.
TEST_F(OptionsTest, SrModeContentsDecideTheAliveCheck) {
  struct Case {
    const char* label;
    std::vector<OptRow> rows;
    AliveCheckState state;
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      {"no SR_MODE row", {{"EXT_MODE", "0", "1"}}, AliveCheckState::Unchanged, {}},
      {"contents 1", {{"SR_MODE", "0", "1"}}, AliveCheckState::Disable, {kCheckOff}},
      {"contents 1 and a blank", {{"SR_MODE", "0", "1 "}}, AliveCheckState::Enable, {kCheckOn}},
      {"contents empty", {{"SR_MODE", "1", ""}}, AliveCheckState::Enable, {kCheckOn}},
      {"contents NULL", {{"SR_MODE", "1", std::nullopt}}, AliveCheckState::Enable, {kCheckOn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    db_.connection().exec("DELETE FROM opt");
    Insert(c.rows);
    // The log is cleared so that each case's own lines alone are compared.
    log_.clear();
    EXPECT_EQ(Read(), c.state);
    EXPECT_EQ(log_.lines(), c.logged);
  }
}

TEST_F(OptionsTest, MissingTableReachesTheCaller) {
  db_.connection().exec("DROP TABLE opt");
  // A missing table raises db::Error out of the read and nothing is logged first.
  EXPECT_THROW(Read(), db::Error);
  EXPECT_TRUE(log_.lines().empty());
}

TEST(OptionSectionTest, ReadsBothKeysWithTheirDefaults) {
  struct Case {
    const char* label;
    std::optional<std::string> config;  // no value: no config.ini
    int clientNotiTime;
    int sendSockTime;
    std::vector<std::string> lines;
  };
  const std::string noti = "config.ini OPTION CLIENT_NOTI_TIME = ";
  const std::string send = "config.ini OPTION SEND_SOCK_TIME = ";
  // CLIENT_NOTI_TIME must be 0 to 3600 and defaults to 0; SEND_SOCK_TIME must be 300 to 9999 and
  // defaults to 400. Each key is checked on its own, so "send interval 0" logs one line and leaves
  // the notice time at 0.
  const std::string notiRange = " is not a whole number from 0 to 3600; 0 applies";
  const std::string sendRange = " is not a whole number from 300 to 9999; 400 applies";
  // clang-format off
  const Case cases[] = {
      {"no config.ini", std::nullopt, 0, 400, {}},
      {"no OPTION section", "[DATABASE]\r\nSEND_SOCK_TIME=300\r\n", 0, 400, {}},
      {"both keys", "[OPTION]\r\nCLIENT_NOTI_TIME=5\r\nSEND_SOCK_TIME=300\r\n", 5, 300, {}},
      {"the most", "[OPTION]\r\nCLIENT_NOTI_TIME=3600\r\nSEND_SOCK_TIME=9999\r\n", 3600, 9999, {}},
      {"not numbers", "[OPTION]\r\nCLIENT_NOTI_TIME=1x\r\nSEND_SOCK_TIME=fast\r\n", 0, 400,
       {noti + "1x" + notiRange, send + "fast" + sendRange}},
      // A timer Qt refuses (0, negative) or one below the window's bound would not drain the queue.
      {"send interval 0", "[OPTION]\r\nSEND_SOCK_TIME=0\r\n", 0, 400, {send + "0" + sendRange}},
      {"send interval -5", "[OPTION]\r\nSEND_SOCK_TIME=-5\r\n", 0, 400, {send + "-5" + sendRange}},
      {"send interval 299", "[OPTION]\r\nSEND_SOCK_TIME=299\r\n", 0, 400, {send + "299" + sendRange}},
      // Intervals that would hold the send link or the notices for hours.
      {"send interval 10000", "[OPTION]\r\nSEND_SOCK_TIME=10000\r\n", 0, 400, {send + "10000" + sendRange}},
      {"notice time 3601", "[OPTION]\r\nCLIENT_NOTI_TIME=3601\r\n", 0, 400, {noti + "3601" + notiRange}},
      {"notice time -1", "[OPTION]\r\nCLIENT_NOTI_TIME=-1\r\n", 0, 400, {noti + "-1" + notiRange}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh folder per case; when config is nullopt no config.ini is written at all.
    TestConfigFolder folder;
    if (c.config) folder.writeConfig(*c.config);
    // The stale 99s show that a missing file, section or key still resets both values to their
    // defaults.
    SharedSettings settings = StaleSettings();
    RecordingLog log;
    ReadOptionSection(IniFile(folder.configIniPath()), settings, log);
    EXPECT_EQ(settings.gbCLIENT_NOTI_TIME, c.clientNotiTime);
    EXPECT_EQ(settings.gbSEND_SOCK_TIME, c.sendSockTime);
    EXPECT_EQ(log.lines(), c.lines);
  }
}

}  // namespace
}  // namespace kovo
