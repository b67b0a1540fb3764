#pragma once
// The commands that open and close the business day and send the virtual-account control
// messages. An operator's menus, the daily clock and the object service run them on the main
// thread.

#include <string>

#include "server/control/control_messages.h"
#include "server/control/day_end_jobs.h"
#include "server/control/retried_sends.h"
#include "server/core/send_queue.h"
#include "server/database/server_database.h"

namespace kovo::control {

// Shown when the live database cannot be reached.
std::string MissingConnectionText();

// The database check of the operator's commands: a Mydb1 that is not alive is connected again
// with config.ini's settings (ConnectDB), and the operator is told when that fails. Whether it
// is open afterwards.
bool CheckDatabaseConnection(db::Connection& Mydb1);

// Database errors that a command does not handle itself reach the caller as db::Error, which
// ends only the current event. Main thread only.
class BusinessDayCommands {
 public:
  BusinessDayCommands(database::ServerDatabase& database, SendQueue& sendQueue,
                      ControlMessages& messages, DayEndJobs& dayEnd, RetriedSends& sends);

  // Business open: connects Mydb1 again when it is not alive (telling the operator when that
  // fails) and sends the open messages to every bank either way.
  void OpenBusinessDay();
  // Business close: refused with a message box while Mydb1 is not alive (a lost connection is
  // first connected again); otherwise the end-of-day job, the close messages to every bank,
  // then the send queue's arming rule. All of it is work the day owes, queued whole on `sends`
  // before any of it runs: the close messages follow the day's totals, and when a total has to
  // wait (for a client's build, or for the database after a passing error) they wait with it.
  void CloseBusinessDay();
  // The virtual-account restart to bank 04, and the failure notices to the virtual-account
  // banks (each asked first).
  void SendVirtualAccountRestart() { messages_.SendKBReStart(); }
  void SendFailureNotices() { messages_.SendErrNoti(); }

 private:
  database::ServerDatabase& database_;
  SendQueue& sendQueue_;
  ControlMessages& messages_;
  DayEndJobs& dayEnd_;
  RetriedSends& sends_;
};

}  // namespace kovo::control
