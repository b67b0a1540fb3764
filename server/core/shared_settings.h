#pragma once
// The server's process-wide shared variables. One object, owned by the server and used on
// the main thread only: start-up fills it, the message handlers read it, the option window
// writes it, so a change takes effect at once for every reader. Object-service threads reach
// gbSmsID and gbCommMsg only through a hand-over to the main thread.

#include <string>

namespace kovo {

struct SharedSettings {
  // Options read from table opt at start-up.
  int gbSR_MODE = 0;
  int gbEXT_MODE = 0;
  std::string gbExtPath;
  std::string gbVACCT_RESP_RECVER;
  bool gbVACCT_RESP_CANCEL = false;
  std::string gbVACCT_RESP_CODE;
  bool gbSMS_AUTO_SU_SUCCESS = false;
  bool gbSMS_AUTO_SU_ERR = false;
  bool gbSMS_AUTO_JI_SUCCESS = false;
  bool gbSMS_AUTO_JI_ERR = false;
  bool gbSMS_AUTO_TA_ERR = false;
  std::string gbSMS_SU_WORKER;
  std::string gbSMS_JI_WORKER;
  std::string gbSMS_TA_WORKER;

  // config.ini section OPTION.
  int gbCLIENT_NOTI_TIME = 0;
  int gbSEND_SOCK_TIME = 0;

  // Set by start-up and the daily clock.
  std::string gbExePath;  // program folder with a trailing "/"
  std::string gbToday;    // "yyyyMMdd"
  std::string gbCaption;

  // Set by message handlers.
  std::string gbSmsID;
  std::string gbCommMsg;
};

}  // namespace kovo
