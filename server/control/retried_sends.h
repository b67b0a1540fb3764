#pragma once
// Sends the server asks for itself (the end-of-day totals), built under the send busy flag that
// object-service clients take for their own builds, and the work that must follow them.

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/core/busy_flags.h"
#include "server/core/log.h"
#include "server/core/send_request.h"
#include "server/links/retry_pause.h"

namespace kovo::control {

// How long a waiting send is tried again.
struct RetryPolicy {
  int retryIntervalMs = 50;
  int maxBusyRetries = 200;  // about 10 s of a busy flag
  int maxFailedRetries = 10;
};

// Thrown by queued work that cannot go on now (no message number to be had): it is tried again
// after the pause, as after a passing database error.
class NotNow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A client's cms_senddesc takes the flag on its own thread and then waits for the main thread
// to build, so the flag cannot come free while the main thread retries in a loop. A send that
// finds the flag taken therefore waits on a short timer, returning to the event loop in between
// so the client's build can run. Sends and work run strictly in the order they were queued:
// work queued after a send runs once that send was built or given up.
//
// A send is given up after more than `maxBusyRetries` busy or `maxFailedRetries` failed
// attempts, with a log line; its rows are never deleted and keep SR_Flag '1'. While `active`
// answers false (the server has shut down) everything waiting is dropped unrun. Main thread
// only.
//
// Work the day owes (the totals and the close) is done whatever the database does meanwhile:
// work or a build that meets a passing database error (db::isPassing) or NotNow stays first in
// line, with what follows it, and is run again after a pause that grows with the time it has
// been stuck (links::RetryPause); one line names what met the error, the error and what waits.
// Work is therefore written to be run again: what it did before the error it does not do twice.
// What waits belongs to the day it was queued on and is given up, logged, once that day is over.
class RetriedSends : public QObject {
  Q_OBJECT

 public:
  using CreatSendData = std::function<bool(const SendRequest&)>;
  // Work that may end in a send: the request to build next, or nullopt when it has none.
  using Work = std::function<std::optional<SendRequest>()>;

  RetriedSends(Log& log, CreatSendData creatSendData, std::function<bool()> active = {},
               BusyFlag& flag = gbSendLock, RetryPolicy policy = {}, QObject* parent = nullptr);

  // One build under the flag: 1 when CreatSendData answered true, 0 when it answered false or
  // raised (logged "CreatSendData Error : " + upcode:user:SrtNo:EndNo), -1 at once when the flag
  // is taken. A passing database error passes out instead: the build did not happen and may
  // later. The flag is released on every path.
  int SendDataLocked(const SendRequest& request);

  // Queues `request`; tried at once when nothing waits before it.
  void SendDataRetry(const SendRequest& request);
  // Queues `work`; run at once when nothing waits before it.
  void ThenRun(std::function<void()> work);

  // Queues `work`, named in log lines by `name` ("0300400 of bank 04 firm F04"; empty: work
  // that is not named), to run in turn with the next Run. Work that raises anything but a passing
  // database error or NotNow ends there, and the error passes out of Run; what waits behind it goes
  // on after a pause.
  void Add(Work work, std::string name);
  // Runs what waits, up to the first that has to wait.
  void Run();

  // Nothing waits.
  bool idle() const { return waiting_.empty(); }
  // The names of what waits, oldest first (unnamed work left out).
  std::vector<std::string> WaitingNames() const;
  // Drops what waits (the server is shutting down).
  void Clear();

 private:
  // Work, once it has given its request the send (with its attempts so far).
  struct Waiting {
    Work work;
    std::optional<SendRequest> send;
    std::string name;
    std::string day;
    int busy = 0;
    int failed = 0;
  };
  void RunWaiting();
  // True when the front send is done with (built or given up); false to try again later.
  bool TrySend(Waiting& waiting);
  // The front waits for the pause after `reason` met it.
  void Postpone(const std::string& reason, links::RetryPause::Clock::time_point start,
                bool progressed);

  Log& log_;
  CreatSendData creatSendData_;
  std::function<bool()> active_;
  BusyFlag& flag_;
  RetryPolicy policy_;
  std::deque<Waiting> waiting_;
  QTimer retryTimer_;
  links::RetryPause pause_;
  bool draining_ = false;
};

}  // namespace kovo::control
