#pragma once
// The two busy flags shared with the object service's threads: 1 = free, 0 = taken. A flag is
// tested and taken in one atomic step and released by storing 1, so two takers never both win.

#include <atomic>

namespace kovo {

class BusyFlag {
 public:
  bool TryTake() {
    int expected = 1;
    return value_.compare_exchange_strong(expected, 0);
  }
  void Release() { value_.store(1); }
  bool IsFree() const { return value_.load() == 1; }

 private:
  std::atomic<int> value_{1};
};

// Message numbering (the descalloc counter).
extern BusyFlag gbDescLock;
// Building and queueing messages from request rows.
extern BusyFlag gbSendLock;

// Frees a taken flag on every path out of a scope.
class BusyFlagHold {
 public:
  explicit BusyFlagHold(BusyFlag& flag) : flag_(&flag) {}
  ~BusyFlagHold() { Release(); }
  void Release() {
    if (flag_ != nullptr) flag_->Release();
    flag_ = nullptr;
  }
  BusyFlagHold(const BusyFlagHold&) = delete;
  BusyFlagHold& operator=(const BusyFlagHold&) = delete;

 private:
  BusyFlag* flag_;
};

}  // namespace kovo
