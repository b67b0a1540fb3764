/*
 * Keeps a first-in, first-out queue of work and the sends it yields. RunWaiting drains the queue
 * when Run is called and again when the single-shot retryTimer_ fires. Each item first runs its
 * work to get a request, then TrySend builds that request under the busy flag through
 * SendDataLocked. A busy or failed build waits the fixed retryIntervalMs. NotNow or a passing
 * database error waits the RetryPause delay. Either way the item stays first. draining_ keeps the
 * loop from being entered twice.
 */
#include "server/control/retried_sends.h"

#include <chrono>
#include <exception>
#include <string>

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"

namespace kovo::control {
namespace {

// For example, upcode "0300400", user "" and both numbers "12" give "0300400::12:12".
std::string RangeText(const SendRequest& request) {
  return request.upcode + ":" + request.userId + ":" + request.SrtNo + ":" + request.EndNo;
}

}  // namespace

RetriedSends::RetriedSends(Log& log, CreatSendData creatSendData, std::function<bool()> active,
                           BusyFlag& flag, RetryPolicy policy, QObject* parent)
    : QObject(parent),
      log_(log),
      creatSendData_(std::move(creatSendData)),
      active_(std::move(active)),
      flag_(flag),
      policy_(policy) {
  // Single-shot: it is started again only by Postpone or by the end of RunWaiting while work
  // remains.
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, [this] {
    // As any timer event's unhandled error: shown, and the event ends.
    try {
      RunWaiting();
    } catch (const std::exception& error) {
      dialogs().message(error.what());
    }
  });
}

int RetriedSends::SendDataLocked(const SendRequest& request) {
  // When the flag is taken, CreatSendData is not called at all. TrySend counts this -1 as a busy
  // attempt.
  if (!flag_.TryTake()) return -1;
  // The hold releases the flag on the return and on every exception.
  BusyFlagHold hold(flag_);
  try {
    return creatSendData_(request) ? 1 : 0;
  } catch (const db::Error& error) {
    if (db::isPassing(error.number())) throw;
    log_.AddLog("CreatSendData Error : " + RangeText(request));
    return 0;
  } catch (const std::exception&) {
    log_.AddLog("CreatSendData Error : " + RangeText(request));
    return 0;
  }
}

void RetriedSends::SendDataRetry(const SendRequest& request) {
  // The work hands back the same request every time it runs. Its range text names it in log lines.
  Add([request]() -> std::optional<SendRequest> { return request; }, RangeText(request));
  Run();
}

void RetriedSends::ThenRun(std::function<void()> work) {
  // Unnamed work: WaitingNames leaves it out, and it is dropped without a log line when its day is
  // over.
  Add(
      [work = std::move(work)]() -> std::optional<SendRequest> {
        work();
        return std::nullopt;
      },
      "");
  Run();
}

void RetriedSends::Add(Work work, std::string name) {
  // The day is stamped at queue time, and no request is attached until the work first yields one.
  waiting_.push_back({std::move(work), std::nullopt, std::move(name), todayText()});
}

void RetriedSends::Run() { RunWaiting(); }

std::vector<std::string> RetriedSends::WaitingNames() const {
  std::vector<std::string> names;
  for (const Waiting& waiting : waiting_) {
    if (!waiting.name.empty()) names.push_back(waiting.name);
  }
  return names;
}

void RetriedSends::Clear() {
  retryTimer_.stop();
  waiting_.clear();
  pause_.Reset();
}

void RetriedSends::RunWaiting() {
  // The timer runs what waits; a step that queues more leaves it to the loop below.
  if (draining_ || retryTimer_.isActive()) return;
  draining_ = true;
  // Work that raises passes out to the caller; what waits behind it goes on after a pause.
  struct Drained {
    RetriedSends& sends;
    // Runs on break, on return and when an error passes out. When nothing waits, the pause is
    // reset, so the next stall starts from the shortest pause. When work remains and Postpone did
    // not start the timer, the fixed retry interval is started.
    ~Drained() {
      sends.draining_ = false;
      if (sends.waiting_.empty()) sends.pause_.Reset();
      if (!sends.waiting_.empty() && !sends.retryTimer_.isActive()) {
        sends.retryTimer_.start(sends.policy_.retryIntervalMs);
      }
    }
  } drained{*this};
  // Marks when this drain began, so Postpone can tell how long the front has been stuck.
  const links::RetryPause::Clock::time_point start = links::RetryPause::Clock::now();
  bool progressed = false;
  while (!waiting_.empty()) {
    // With no active_ function given, the queue always counts as active.
    if (active_ && !active_()) {
      waiting_.clear();
      break;
    }
    Waiting& front = waiting_.front();
    if (front.day != todayText()) {
      if (!front.name.empty()) {
        log_.AddLog(front.name + " given up, its day " + front.day + " is over");
      }
      waiting_.pop_front();
      continue;
    }
    try {
      // The work runs only until it yields a request. Later tries rebuild that stored request
      // without running the work again.
      if (!front.send) {
        std::optional<SendRequest> request = front.work();
        if (!request) {
          waiting_.pop_front();
          progressed = true;
          continue;
        }
        front.send = std::move(*request);
      }
      if (!TrySend(front)) break;  // tried again after the pause
    } catch (const NotNow& reason) {
      Postpone(reason.what(), start, progressed);
      break;
    } catch (const db::Error& error) {
      // A non-passing error drops its item before passing out, so it does not block what follows.
      // The timer lambda shows it to the operator.
      if (!db::isPassing(error.number())) {
        waiting_.pop_front();
        throw;
      }
      Postpone(db::describe(error), start, progressed);
      break;
    } catch (...) {
      waiting_.pop_front();
      throw;
    }
    waiting_.pop_front();
    progressed = true;
  }
}

void RetriedSends::Postpone(const std::string& reason, links::RetryPause::Clock::time_point start,
                            bool progressed) {
  const links::RetryPause::Clock::time_point end = links::RetryPause::Clock::now();
  // pause_ sets the delay from the time spent stuck and from whether anything went through in this
  // drain.
  const std::chrono::milliseconds pause = pause_.AfterStop(end, end - start, progressed);
  std::string waiting;
  for (const std::string& name : WaitingNames()) waiting += (waiting.empty() ? "" : ", ") + name;
  const std::string& name = waiting_.front().name;
  log_.AddLog((name.empty() ? "Work" : name) + " waits : " + reason + " : waiting " + waiting +
              " : tried again in " + std::to_string((pause.count() + 500) / 1000) + " s");
  // Started here, so the drain's end finds the timer active and leaves this pause in place.
  retryTimer_.start(pause);
}

bool RetriedSends::TrySend(Waiting& waiting) {
  switch (SendDataLocked(*waiting.send)) {
    case 1:
      return true;
    case -1:
      // With the defaults, busy attempts 1 to 200 wait 50 ms each; the 201st gives up.
      if (++waiting.busy <= policy_.maxBusyRetries) return false;
      log_.AddLog("SendDataRetry gave up, message building stayed busy : " +
                  RangeText(*waiting.send) + " (its rows wait with SR_Flag 1)");
      return true;
    default:
      // With the default of 10, the 11th failed build gives up and is logged as 11 failed builds.
      if (++waiting.failed <= policy_.maxFailedRetries) return false;
      log_.AddLog("SendDataRetry gave up after " + std::to_string(waiting.failed) +
                  " failed builds : " + RangeText(*waiting.send));
      return true;
  }
}

}  // namespace kovo::control
