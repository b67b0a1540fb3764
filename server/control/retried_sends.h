#pragma once
// Sends the server asks for itself (the end-of-day totals), built under the send busy flag that
// object-service clients take for their own builds, and the work that must follow them.

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

#include "server/core/busy_flags.h"
#include "server/core/log.h"
#include "server/core/send_request.h"

namespace kovo::control {

// How long a waiting send is tried again.
struct RetryPolicy {
  int retryIntervalMs = 50;
  int maxBusyRetries = 200;  // about 10 s of a busy flag
  int maxFailedRetries = 10;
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
class RetriedSends : public QObject {
  Q_OBJECT

 public:
  using CreatSendData = std::function<bool(const SendRequest&)>;

  RetriedSends(Log& log, CreatSendData creatSendData, std::function<bool()> active = {},
               BusyFlag& flag = gbSendLock, RetryPolicy policy = {}, QObject* parent = nullptr);

  // One build under the flag: 1 when CreatSendData answered true, 0 when it answered false or
  // raised (logged "CreatSendData Error : " + upcode:user:SrtNo:EndNo), -1 at once when the flag
  // is taken. The flag is released on every path.
  int SendDataLocked(const SendRequest& request);

  // Queues `request`; tried at once when nothing waits before it.
  void SendDataRetry(const SendRequest& request);
  // Queues `work`; run at once when nothing waits before it.
  void ThenRun(std::function<void()> work);

  // Nothing waits.
  bool idle() const { return waiting_.empty(); }

 private:
  // A send (with its attempts so far), or else work.
  struct Waiting {
    std::optional<SendRequest> send;
    std::function<void()> work;
    int busy = 0;
    int failed = 0;
  };
  void RunWaiting();
  // True when the front send is done with (built or given up); false to try again later.
  bool TrySend(Waiting& waiting);

  Log& log_;
  CreatSendData creatSendData_;
  std::function<bool()> active_;
  BusyFlag& flag_;
  RetryPolicy policy_;
  std::deque<Waiting> waiting_;
  QTimer retryTimer_;
  bool draining_ = false;
};

}  // namespace kovo::control
