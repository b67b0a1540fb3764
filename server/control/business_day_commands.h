#pragma once
// The operator's commands that open and close the business day and send the virtual-account
// control messages. The menus, the open button, the daily clock and the object service run
// them on the main thread.

#include <string>

#include "server/control/control_messages.h"
#include "server/database/server_database.h"
#include "server/links/send_queue.h"

namespace kovo::control {

// Shown when the live database cannot be reached.
std::string MissingConnectionText();

// Database errors that a command does not handle itself reach the caller as db::Error, which
// ends only the current event. Main thread only.
class BusinessDayCommands {
 public:
  BusinessDayCommands(database::ServerDatabase& database, SendQueue& sendQueue,
                      ControlMessages& messages);

  // Business open: reconnects Mydb1 when it is not connected (telling the operator when that
  // fails) and sends the open messages to every bank either way.
  void btn_OpenJobClick();
  // Business close: refused with a message box while Mydb1 is not connected; otherwise the
  // end-of-day job, the close messages to every bank, then the send queue's arming rule.
  void N21Click();
  void mn_KBReStartClick() { messages_.SendKBReStart(); }
  void mn_ErrNotiClick() { messages_.SendErrNoti(); }

 private:
  void CheckDayEnd(int code);

  database::ServerDatabase& database_;
  SendQueue& sendQueue_;
  ControlMessages& messages_;
};

}  // namespace kovo::control
