#pragma once
// Input limits of the operator windows' edits. Widths count cp949 bytes, as the columns and
// message fields they fill do: a Korean character takes two. Text that would go past the limit
// (typed or pasted) is refused whole, so what an edit holds always fits its column.

#include <QValidator>

class QLineEdit;

namespace kovo::admin {

// Accepts text of at most `maxBytes` cp949 bytes; with `digitsOnly`, only the digits 0 to 9.
class Cp949Validator : public QValidator {
 public:
  Cp949Validator(int maxBytes, bool digitsOnly, QObject* parent = nullptr);

  State validate(QString& input, int& position) const override;
  int maxBytes() const { return maxBytes_; }

 private:
  int maxBytes_;
  bool digitsOnly_;
};

// The number of cp949 bytes `text` takes.
int Cp949Length(const QString& text);

// At most `maxBytes` cp949 bytes (no limit when maxBytes <= 0).
void LimitBytes(QLineEdit& edit, int maxBytes);
// At most `maxBytes` digits and nothing else.
void AcceptOnlyDigits(QLineEdit& edit, int maxBytes);
// Letters arrive in upper case as they are typed, the cursor staying where it was.
void ForceUpperCase(QLineEdit& edit);

}  // namespace kovo::admin
