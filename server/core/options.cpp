/*
 * Loads the server's switches from table opt and from section OPTION of config.ini into
 * SharedSettings. ReadOptionsAtStartup reads the alive check through the database's own select
 * query, then SR_MODE, EXT_MODE, PASS_CHK, the SMS rows and the virtual-account rows on one Mydb1
 * connection. The SMS and virtual-account readers reset their fields first, and insert seed rows
 * (Value 0, empty contents) only when no row of their prefix exists. Tables of member pointers tie
 * each row id to the field it fills.
 */
#include "server/core/options.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text.h"
#include "server/core/ranged_setting.h"

namespace kovo {
namespace {

// A Boolean option (and the SR_MODE and EXT_MODE switches) is on only when value is 1; NULL
// reads as "" and so as off.
bool IsOne(std::string_view value) {
  // from_chars must consume the whole text: "1" and "01" are on, while " 1", "1 ", "+1" and ""
  // fail the parse or the end check and read as off.
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  return error == std::errc() && end == value.data() + value.size() && number == 1;
}

// Blanks and control characters at both ends go; cp949 bytes (0x80 and up) stay.
std::string_view Trim(std::string_view text) {
  // Every byte up to 0x20 counts as blank; 0x7F and cp949 bytes compare above ' ' once unsigned,
  // so they stay.
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string SeedStatement(std::string_view id) {
  // The seeded row has Value 0 and empty contents, so IsOne reads a switch as off and a reply
  // number reads as empty.
  return " Insert into OPT values('" + std::string(id) + "', 0, '')";
}

// The SMS rows, in the order they are seeded: the five switches, then the reply numbers.
struct SmsSwitch {
  const char* id;
  bool SharedSettings::*variable;
};
constexpr std::array<SmsSwitch, 5> kSmsSwitches = {{
    {"SMS_AUTO_SU_SUCCESS", &SharedSettings::gbSMS_AUTO_SU_SUCCESS},
    {"SMS_AUTO_SU_ERR", &SharedSettings::gbSMS_AUTO_SU_ERR},
    {"SMS_AUTO_JI_SUCCESS", &SharedSettings::gbSMS_AUTO_JI_SUCCESS},
    {"SMS_AUTO_JI_ERR", &SharedSettings::gbSMS_AUTO_JI_ERR},
    {"SMS_AUTO_TA_ERR", &SharedSettings::gbSMS_AUTO_TA_ERR},
}};

struct SmsReplyNumber {
  const char* id;
  std::string SharedSettings::*variable;
};
constexpr std::array<SmsReplyNumber, 3> kSmsReplyNumbers = {{
    {"SMS_SU_WORKER", &SharedSettings::gbSMS_SU_WORKER},
    {"SMS_JI_WORKER", &SharedSettings::gbSMS_JI_WORKER},
    {"SMS_TA_WORKER", &SharedSettings::gbSMS_TA_WORKER},
}};

// The virtual-account options the server knows; ids are matched against these names without
// regard to letter case.
enum class VACCT_OPTION { VACCT_RESP_RECVER, VACCT_RESP_CANCEL, VACCT_RESP_CODE };
constexpr std::array<std::pair<const char*, VACCT_OPTION>, 3> kVacctOptionNames = {{
    {"VACCT_RESP_RECVER", VACCT_OPTION::VACCT_RESP_RECVER},
    {"VACCT_RESP_CANCEL", VACCT_OPTION::VACCT_RESP_CANCEL},
    {"VACCT_RESP_CODE", VACCT_OPTION::VACCT_RESP_CODE},
}};

std::optional<VACCT_OPTION> FindVacctOption(std::string_view id) {
  for (const auto& [name, option] : kVacctOptionNames) {
    if (text::equalsIgnoringAsciiCase(id, name)) return option;
  }
  return std::nullopt;
}

AliveCheckState ReadAliveCheck(database::ServerDatabase& database, Log& log) {
  db::Result& rows = database.OpenSelectSql("SELECT contents FROM opt WHERE id = 'SR_MODE' ");
  // No SR_MODE row: nothing is logged and the timer is left as it is.
  if (!rows.next()) return AliveCheckState::Unchanged;
  // Only contents exactly "1" turns the check off; any other text, empty included, turns it on.
  // This reads contents, while ReadSrMode reads Value of the same row.
  if (rows.value("contents") != "1") {
    log.AddLog("<<---사용자 연결상태(Ping)체크를 수행합니다------------------>>"_cp949);
    return AliveCheckState::Enable;
  }
  log.AddLog("<<---사용자의 연결상태를 체크 하지 않습니다------------------>>"_cp949);
  return AliveCheckState::Disable;
}

void ReadSrMode(db::Connection& connection, SharedSettings& settings) {
  db::Result rows = connection.query(" Select Value From Opt Where ID = 'SR_MODE' ");
  settings.gbSR_MODE = (rows.next() && IsOne(rows.value("Value"))) ? 1 : 0;
}

void ReadExtMode(db::Connection& connection, SharedSettings& settings) {
  db::Result rows = connection.query(" Select Value, contents From Opt Where ID = 'EXT_MODE' ");
  if (rows.next() && IsOne(rows.value("Value"))) {
    settings.gbEXT_MODE = 1;
    settings.gbExtPath = rows.value("contents");
  } else {
    settings.gbEXT_MODE = 0;
    settings.gbExtPath.clear();
  }
}

void SeedPassCheck(db::Connection& connection) {
  db::Result rows = connection.query(" Select Value From Opt Where ID = 'PASS_CHK' ");
  // Only an absent row is inserted; an existing PASS_CHK value is neither read nor changed here.
  if (rows.empty()) connection.exec(SeedStatement("PASS_CHK"));
}

void ReadSmsOptions(db::Connection& connection, SharedSettings& settings) {
  // Reset first, so a switch or number with no row ends up off or empty rather than keeping an
  // earlier value.
  for (const SmsSwitch& option : kSmsSwitches) settings.*option.variable = false;
  for (const SmsReplyNumber& option : kSmsReplyNumbers) settings.*option.variable = "";

  db::Result rows = connection.query(" Select ID, Value, contents From Opt Where ID like 'SMS_%' ");
  // Seeds only when no SMS_ row exists at all; if some exist, the missing ones are not inserted
  // and stay at their reset values.
  if (rows.empty()) {
    for (const SmsSwitch& option : kSmsSwitches) connection.exec(SeedStatement(option.id));
    for (const SmsReplyNumber& option : kSmsReplyNumbers) connection.exec(SeedStatement(option.id));
    return;
  }
  while (rows.next()) {
    // The copy holds the text that the trimmed string_view points into, for the rest of this
    // iteration.
    const std::string stored = rows.value("ID");
    const std::string_view id = Trim(stored);
    // Ids are compared exactly after trimming; an id that matches no entry is ignored, and for a
    // repeated id the later row wins.
    for (const SmsSwitch& option : kSmsSwitches) {
      if (id == option.id) settings.*option.variable = IsOne(rows.value("Value"));
    }
    for (const SmsReplyNumber& option : kSmsReplyNumbers) {
      if (id == option.id) settings.*option.variable = rows.value("contents");
    }
  }
}

void ReadVacctOptions(db::Connection& connection, SharedSettings& settings) {
  settings.gbVACCT_RESP_RECVER.clear();
  settings.gbVACCT_RESP_CODE.clear();
  settings.gbVACCT_RESP_CANCEL = false;

  db::Result rows =
      connection.query(" Select ID, Value, Contents From Opt Where ID like 'VACCT_%' ");
  if (rows.empty()) {
    // No seed for VACCT_RESP_CODE: the option window's update of it then changes no row.
    connection.exec(SeedStatement("VACCT_RESP_RECVER"));
    connection.exec(SeedStatement("VACCT_RESP_CANCEL"));
    return;
  }
  while (rows.next()) {
    // Unlike the SMS ids, the stored id is not trimmed before it is matched.
    const std::optional<VACCT_OPTION> option = FindVacctOption(rows.value("ID"));
    if (!option) continue;  // VACCT_MODE and anything unknown
    switch (*option) {
      case VACCT_OPTION::VACCT_RESP_RECVER:
        settings.gbVACCT_RESP_RECVER = rows.value("Contents");
        break;
      case VACCT_OPTION::VACCT_RESP_CANCEL:
        settings.gbVACCT_RESP_CANCEL = IsOne(rows.value("Value"));
        break;
      case VACCT_OPTION::VACCT_RESP_CODE:
        settings.gbVACCT_RESP_CODE = rows.value("Contents");
        break;
    }
  }
}

}  // namespace

AliveCheckState ReadOptionsAtStartup(database::ServerDatabase& database, SharedSettings& settings,
                                     Log& log) {
  const AliveCheckState aliveCheck = ReadAliveCheck(database, log);
  db::Connection& connection = database.Mydb1();
  ReadSrMode(connection, settings);
  ReadExtMode(connection, settings);
  SeedPassCheck(connection);
  ReadSmsOptions(connection, settings);
  ReadVacctOptions(connection, settings);
  return aliveCheck;
}

void ReadOptionSection(const IniFile& ini, SharedSettings& settings, Log& log) {
  // A value above kMaxClientNotiTime, say 5000, is logged and replaced by the default 0.
  settings.gbCLIENT_NOTI_TIME =
      ReadRangedSetting(ini, "OPTION", "CLIENT_NOTI_TIME", 0, {0, kMaxClientNotiTime}, log);
  // A configured 200 is below kMinSendSockTime (300), so it is logged and 400 is used.
  settings.gbSEND_SOCK_TIME =
      ReadRangedSetting(ini, "OPTION", "SEND_SOCK_TIME", kDefaultSendSockTime,
                        {kMinSendSockTime, kMaxSendSockTime}, log);
}

}  // namespace kovo
