#pragma once
// Dialogs for tests: records every box shown and answers from a queue, in order. With the queue
// empty it gives the default answer, or the first button (OK or Yes) when none was set. An
// answer that the box does not offer (Yes to an OK/Cancel box) fails the current test.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace kovo {

class ScriptedDialogs final : public Dialogs {
 public:
  explicit ScriptedDialogs(std::optional<DialogAnswer> defaultAnswer = std::nullopt);

  DialogAnswer show(const DialogRequest& request) override;

  void queueAnswer(DialogAnswer answer);
  void setDefaultAnswer(std::optional<DialogAnswer> answer);

  std::vector<DialogRequest> shown() const;
  std::vector<std::string> texts() const;  // cp949, in the order shown
  std::size_t pendingAnswers() const;
  void clear();  // forgets the boxes shown; queued answers stay

 private:
  mutable std::mutex mutex_;
  std::deque<DialogAnswer> answers_;
  std::optional<DialogAnswer> defaultAnswer_;
  std::vector<DialogRequest> shown_;
};

}  // namespace kovo
