#pragma once
// SendQueue: finished 300-byte messages waiting to go upstream, in order. Producers append and
// then apply the arming rule, which the send link installs; only the send link takes messages
// out. Main thread only.

#include <deque>
#include <functional>
#include <string>

namespace kovo {

class SendQueue {
 public:
  void Append(std::string message) { messages_.push_back(std::move(message)); }
  bool empty() const { return messages_.empty(); }
  std::size_t size() const { return messages_.size(); }
  const std::string& First() const { return messages_.front(); }
  void RemoveFirst() { messages_.pop_front(); }
  const std::string& at(std::size_t index) const { return messages_.at(index); }
  void Clear() { messages_.clear(); }

  // Arms the send timer when messages wait and the send link is closed.
  void SetArmingRule(std::function<void()> rule) { armingRule_ = std::move(rule); }
  void ApplyArmingRule() {
    if (armingRule_ && !messages_.empty()) armingRule_();
  }

 private:
  std::deque<std::string> messages_;
  std::function<void()> armingRule_;
};

}  // namespace kovo
