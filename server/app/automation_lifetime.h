#pragma once
// A copy started for a client of the object service (-AUTOMATION or -EMBEDDING) ends when the
// last client object is released; a copy started by hand keeps running when its clients go.
// The object service reports each client object it creates and releases, on the main thread.

#include <functional>
#include <utility>

namespace kovo::app {

class AutomationLifetime {
 public:
  AutomationLifetime(bool automationMode, std::function<void()> endProgram)
      : automationMode_(automationMode), endProgram_(std::move(endProgram)) {}

  bool automationMode() const { return automationMode_; }
  int liveObjects() const { return liveObjects_; }

  void ObjectCreated() { ++liveObjects_; }
  void ObjectReleased() {
    if (liveObjects_ == 0) return;
    if (--liveObjects_ == 0 && automationMode_ && endProgram_) endProgram_();
  }

 private:
  bool automationMode_;
  std::function<void()> endProgram_;
  int liveObjects_ = 0;
};

}  // namespace kovo::app
