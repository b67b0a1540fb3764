/*
 * Puts cp949 byte limits and digit-only rules on line edits through Cp949Validator, and forces
 * upper case through a textEdited handler. The validator measures length by converting the whole
 * text to cp949 and counting bytes, so each validation costs one conversion.
 */
#include "admin/forms/input_limits.h"

#include <QLineEdit>

#include "platform/text.h"

namespace kovo::admin {

Cp949Validator::Cp949Validator(int maxBytes, bool digitsOnly, QObject* parent)
    : QValidator(parent), maxBytes_(maxBytes), digitsOnly_(digitsOnly) {}

QValidator::State Cp949Validator::validate(QString& input, int&) const {
  if (digitsOnly_) {
    for (const QChar c : input) {
      // Any non-digit makes the whole input Invalid, so a paste such as "12a" is refused entirely
      // instead of trimmed.
      if (c < u'0' || c > u'9') return Invalid;
    }
  }
  // A limit of zero or less turns the length check off; Intermediate is never returned.
  if (maxBytes_ > 0 && Cp949Length(input) > maxBytes_) return Invalid;
  return Acceptable;
}

int Cp949Length(const QString& text) { return static_cast<int>(text::fromQString(text).size()); }

void LimitBytes(QLineEdit& edit, int maxBytes) {
  edit.setValidator(new Cp949Validator(maxBytes, false, &edit));
}

void AcceptOnlyDigits(QLineEdit& edit, int maxBytes) {
  edit.setValidator(new Cp949Validator(maxBytes, true, &edit));
}

void ForceUpperCase(QLineEdit& edit) {
  // textEdited fires only for user edits and not for setText, so the setText below does not
  // re-enter this handler.
  QObject::connect(&edit, &QLineEdit::textEdited, &edit, [&edit](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int cursor = edit.cursorPosition();
    edit.setText(upper);
    edit.setCursorPosition(cursor);
  });
}

}  // namespace kovo::admin
