/*
 * Answers each box from the queue first, then from the default, then with the box's affirmative
 * answer. Every request is recorded. Every member takes one mutex, so boxes may be shown from any
 * thread.
 */
#include "tests/support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace kovo {

ScriptedDialogs::ScriptedDialogs(std::optional<DialogAnswer> defaultAnswer)
    : defaultAnswer_(defaultAnswer) {}

DialogAnswer ScriptedDialogs::show(const DialogRequest& request) {
  std::lock_guard lock(mutex_);
  // The request is recorded before it is answered, so a box whose scripted answer fails the test
  // still appears in shown() and texts().
  shown_.push_back(request);
  // A queued answer, when there is one, overrides this choice and is used up.
  DialogAnswer answer = defaultAnswer_.value_or(affirmativeAnswer(request.buttons));
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  // ADD_FAILURE does not stop the test, and the answer the box does not offer is still returned to
  // the caller.
  if (!offersAnswer(request.buttons, answer)) {
    ADD_FAILURE() << "scripted answer " << static_cast<int>(answer)
                  << " is not a button of the box \"" << text::toUtf8(request.text) << "\"";
  }
  return answer;
}

void ScriptedDialogs::queueAnswer(DialogAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedDialogs::setDefaultAnswer(std::optional<DialogAnswer> answer) {
  std::lock_guard lock(mutex_);
  defaultAnswer_ = answer;
}

std::vector<DialogRequest> ScriptedDialogs::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<std::string> ScriptedDialogs::texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const DialogRequest& request : shown_) texts.push_back(request.text);
  return texts;
}

std::size_t ScriptedDialogs::pendingAnswers() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

// The default answer also stays as it was.
void ScriptedDialogs::clear() {
  std::lock_guard lock(mutex_);
  shown_.clear();
}

}  // namespace kovo
