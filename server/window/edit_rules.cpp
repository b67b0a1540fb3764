/*
 * Two setup helpers for QLineEdit: one upper-cases text as the user edits it, the other switches
 * the edit to password echo with a mask character set by style sheet.
 */
#include "server/window/edit_rules.h"

#include <QLineEdit>

namespace kovo::window {

void ForceUpperCase(QLineEdit* edit) {
  // textEdited fires for user changes only, not for setText, so the rewrite below does not fire it
  // again; setText moves the cursor to the end, which is why the old position is put back.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int cursor = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(cursor);
  });
}

void ShowAsterisks(QLineEdit* edit) {
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

}  // namespace kovo::window
