#include "server/object/main_thread_handover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include "platform/dialogs.h"

namespace kovo::object {
namespace {

// One posted piece of work and its outcome, shared by the waiting thread and the posted call.
struct PendingCall {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;
  std::exception_ptr error;

  void Finish(bool hasRun, std::exception_ptr failure) {
    std::lock_guard lock(mutex);
    finished = true;
    ran = hasRun;
    error = std::move(failure);
    done.notify_all();
  }
};

}  // namespace

std::shared_ptr<MainThreadHandover> MainThreadHandover::Create(MainThreadWork& work, Log& log) {
  return std::shared_ptr<MainThreadHandover>(new MainThreadHandover(work, log));
}

MainThreadHandover::MainThreadHandover(MainThreadWork& work, Log& log)
    : anchor_(new QObject), work_(&work), log_(&log) {}

MainThreadHandover::~MainThreadHandover() {
  // The last owner may be an object's thread; the anchor belongs to the main thread.
  if (QThread::currentThread() == anchor_->thread()) {
    delete anchor_;
  } else {
    anchor_->deleteLater();
  }
}

bool MainThreadHandover::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void MainThreadHandover::Close() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
  }
  // Work posted before the flag was set is answered now (refused), so no object's thread stays
  // waiting for a main loop that may not run again.
  QCoreApplication::sendPostedEvents(anchor_, QEvent::MetaCall);
}

void MainThreadHandover::Do(const std::function<void(MainThreadWork&)>& task) {
  if (QThread::currentThread() == anchor_->thread()) {
    if (closed()) throw HandoverClosed();
    task(*work_);
    return;
  }
  auto call = std::make_shared<PendingCall>();
  {
    std::lock_guard lock(mutex_);
    if (closed_) throw HandoverClosed();
    // The posted call runs on the main thread, where closed_ only changes, so reading it there
    // needs no lock against Close().
    const bool posted = QMetaObject::invokeMethod(
        anchor_,
        [this, call, &task] {
          if (closed_) {
            call->Finish(false, nullptr);
            return;
          }
          std::exception_ptr failure;
          try {
            task(*work_);
          } catch (...) {
            failure = std::current_exception();
          }
          call->Finish(true, failure);
        },
        Qt::QueuedConnection);
    if (!posted) throw HandoverClosed();
  }
  // A call dropped unrun (its event discarded) never finishes; the anchor lives as long as this
  // object, and this object as long as the caller, so that cannot happen while we wait.
  std::unique_lock lock(call->mutex);
  call->done.wait(lock, [&] { return call->finished; });
  if (!call->ran) throw HandoverClosed();
  if (call->error) std::rethrow_exception(call->error);
}

void MainThreadHandover::AddLog(const std::string& text) {
  Post([log = log_, text] { log->AddLog(text); });
}

void MainThreadHandover::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  if (QThread::currentThread() == anchor_->thread()) {
    task();
    return;
  }
  auto self = shared_from_this();
  QMetaObject::invokeMethod(
      anchor_,
      [self, task = std::move(task)] {
        if (!self->closed_) task();
      },
      Qt::QueuedConnection);
}

void MainThreadHandover::ShowMessage(const std::string& text) {
  try {
    Do([&text](MainThreadWork&) {
      if (hasDesktop()) dialogs().message(text);
    });
  } catch (const HandoverClosed&) {
    // Shutting down: nobody is left to read it.
  }
}

}  // namespace kovo::object
