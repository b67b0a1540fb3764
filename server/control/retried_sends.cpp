#include "server/control/retried_sends.h"

#include <exception>
#include <string>

#include "platform/dialogs.h"

namespace kovo::control {
namespace {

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
  if (!flag_.TryTake()) return -1;
  BusyFlagHold hold(flag_);
  try {
    return creatSendData_(request) ? 1 : 0;
  } catch (const std::exception&) {
    log_.AddLog("CreatSendData Error : " + RangeText(request));
    return 0;
  }
}

void RetriedSends::SendDataRetry(const SendRequest& request) {
  waiting_.push_back({request, {}});
  RunWaiting();
}

void RetriedSends::ThenRun(std::function<void()> work) {
  waiting_.push_back({std::nullopt, std::move(work)});
  RunWaiting();
}

void RetriedSends::RunWaiting() {
  // The timer runs what waits; a step that queues more leaves it to the loop below.
  if (draining_ || retryTimer_.isActive()) return;
  draining_ = true;
  // Work that raises passes out to the caller; what waits behind it goes on after a pause.
  struct Drained {
    RetriedSends& sends;
    ~Drained() {
      sends.draining_ = false;
      if (!sends.waiting_.empty() && !sends.retryTimer_.isActive()) {
        sends.retryTimer_.start(sends.policy_.retryIntervalMs);
      }
    }
  } drained{*this};
  while (!waiting_.empty()) {
    if (active_ && !active_()) {
      waiting_.clear();
      break;
    }
    Waiting& front = waiting_.front();
    if (front.send) {
      if (!TrySend(front)) break;  // tried again after the pause
      waiting_.pop_front();
    } else {
      const std::function<void()> work = std::move(front.work);
      waiting_.pop_front();
      work();
    }
  }
}

bool RetriedSends::TrySend(Waiting& waiting) {
  switch (SendDataLocked(*waiting.send)) {
    case 1:
      return true;
    case -1:
      if (++waiting.busy <= policy_.maxBusyRetries) return false;
      log_.AddLog("SendDataRetry gave up, message building stayed busy : " +
                  RangeText(*waiting.send) + " (its rows wait with SR_Flag 1)");
      return true;
    default:
      if (++waiting.failed <= policy_.maxFailedRetries) return false;
      log_.AddLog("SendDataRetry gave up after " + std::to_string(waiting.failed) +
                  " failed builds : " + RangeText(*waiting.send));
      return true;
  }
}

}  // namespace kovo::control
