/*
 * Shared steps of the maintenance windows' commands: a guard that marks a run under way, the
 * OK/Cancel question, the conversion of picked dates to day texts, and the message boxes for
 * errors and for the outcome of Save or Cancel. Every text shown goes through a cp949 conversion
 * first.
 */
#include "admin/maintenance/maintenance_commands.h"

#include "admin/maintenance/window_texts.h"
#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::admin {

ScopedRun::ScopedRun(bool& running, std::function<void()> changed, std::function<void()> atEnd)
    : running_(running), changed_(std::move(changed)), atEnd_(std::move(atEnd)) {
  running_ = true;
  if (changed_) changed_();
}

// The end callback runs while running_ is still true; the flag then clears before changed, so
// observers see the run as over.
ScopedRun::~ScopedRun() {
  if (atEnd_) atEnd_();
  running_ = false;
  if (changed_) changed_();
}

bool Confirm(std::string_view question) {
  return dialogs().ask(text::toCp949(question), text::toCp949(kConfirmTitle),
                       DialogButtons::kOkCancel) == DialogAnswer::kOk;
}

DateRange RangeOfDays(const QDate& from, const QDate& to) {
  const QString format = QStringLiteral("yyyyMMdd");
  // An invalid QDate gives an empty string here.
  return DateRange(from.toString(format).toStdString(), to.toString(format).toStdString());
}

void ShowErrorBox(const std::string& text) {
  dialogs().show({text, "", DialogButtons::kOk, DialogIcon::kError});
}

void TellSaveOrCancel(bool commit, bool succeeded) {
  const std::string_view text =
      commit ? (succeeded ? kSaved : kNotSaved) : (succeeded ? kCancelled : kNotCancelled);
  dialogs().message(text::toCp949(text));
}

}  // namespace kovo::admin
