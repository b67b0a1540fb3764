#pragma once
// What the server's edits accept and show: letters forced to upper case as they are typed, and
// a password shown as one "*" per character.

class QLineEdit;

namespace kovo::window {

// Letters arrive in upper case as they are typed, the cursor staying where it was.
void ForceUpperCase(QLineEdit* edit);
// The text is hidden behind "*", one per character.
void ShowAsterisks(QLineEdit* edit);

}  // namespace kovo::window
