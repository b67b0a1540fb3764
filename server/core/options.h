#pragma once
// Reading the server's switches at start-up: the rows of table opt (seeding the rows a fresh
// database lacks) and the section OPTION of config.ini, both into the shared settings.

#include "platform/ini.h"
#include "server/core/log.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"

namespace kovo {

// What start-up does with the client alive-check timer: switch it on, switch it off, or leave
// it as it is (no SR_MODE row).
enum class AliveCheckState { Unchanged, Enable, Disable };

// Reads the option rows of table opt into settings and inserts the PASS_CHK, SMS and
// virtual-account rows that are missing. The alive check is read through OpenSelectSql (so its
// rows stay in MySelectQry()), everything else runs on Mydb1. Every option variable is
// assigned, so values left from before do not survive. Logs whether the client connections
// will be checked. Statement errors are not handled here: db::Error reaches the caller, with
// the steps before it done.
AliveCheckState ReadOptionsAtStartup(database::ServerDatabase& database, SharedSettings& settings,
                                     Log& log);

// The send link's interval in ms: the default, and the least and the most config.ini may set.
// Below the option window's bound the network would be flooded; its field holds four digits.
inline constexpr int kDefaultSendSockTime = 400;
inline constexpr int kMinSendSockTime = 300;
inline constexpr int kMaxSendSockTime = 9999;
// The most seconds config.ini may set between two sendings of the client notices: notices held
// longer than an hour are of no use.
inline constexpr int kMaxClientNotiTime = 3600;

// Reads section OPTION of config.ini: gbCLIENT_NOTI_TIME (default 0, at most
// kMaxClientNotiTime) and gbSEND_SOCK_TIME (default 400, kMinSendSockTime to kMaxSendSockTime).
// A missing key reads as the default; so does a value outside its range, or text, with a log
// line that names the range.
void ReadOptionSection(const IniFile& ini, SharedSettings& settings, Log& log);

}  // namespace kovo
