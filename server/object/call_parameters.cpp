/*
 * Converts object-service JSON parameters into cp949 text or a 32-bit int, and throws
 * WrongParameters for anything else. Numbers become text through NumberText, so integral values
 * print without a point. Texts become integers first as a whole decimal and then as a C-locale
 * double. Fractions are rounded half to even by RoundedInteger. Both paths check the range of int.
 */
#include "server/object/call_parameters.h"

#include <QLocale>
#include <QString>
#include <QVariant>
#include <cmath>
#include <limits>

#include "platform/text.h"

namespace kovo::object {
namespace {

// Doubles hold every integer up to 2^53 exactly; those print without exponent or point.
constexpr double kExactIntegerLimit = 9007199254740992.0;

bool IsIntegerValue(const QJsonValue& value) {
  // True when the value holds a 64-bit integer rather than a double.
  return value.toVariant().metaType().id() == QMetaType::LongLong;
}

QString NumberText(const QJsonValue& value) {
  if (IsIntegerValue(value)) return QString::number(value.toInteger());
  const double number = value.toDouble();
  if (std::isfinite(number) && number == std::trunc(number) &&
      std::fabs(number) <= kExactIntegerLimit) {
    return QString::number(static_cast<qint64>(number));
  }
  return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// NaN and infinities are refused. 2.5 rounds to 2 and 3.5 to 4, and 3e9 is out of range.
int RoundedInteger(double number) {
  if (!std::isfinite(number)) throw WrongParameters("the number is out of range");
  const double rounded = std::nearbyint(number);  // half to even in the default rounding mode
  if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max()) {
    throw WrongParameters("the number is out of range");
  }
  return static_cast<int>(rounded);
}

}  // namespace

std::string ParameterText(const QJsonValue& value) {
  if (value.isString()) {
    // A character cp949 has no form for would reach the database as '?': refuse the call.
    QString character;
    std::optional<std::string> cp949 = text::toCp949Exactly(value.toString(), &character);
    if (!cp949) {
      const char32_t code = character.toUcs4().value(0);
      // Short code points are padded to four digits, so 0xE9 shows as U+00E9 and 0x1F600 as
      // U+1F600.
      const QString hex = QString::number(static_cast<uint>(code), 16).toUpper();
      throw WrongParameters(QString("the character %1 (U+%2) has no cp949 form")
                                .arg(character, hex.rightJustified(4, u'0'))
                                .toStdString());
    }
    return *std::move(cp949);
  }
  if (value.isDouble()) return NumberText(value).toStdString();
  // true, false, null, arrays and objects end here.
  throw WrongParameters("a text or a number is expected");
}

int ParameterInteger(const QJsonValue& value) {
  if (value.isDouble()) {
    if (IsIntegerValue(value)) {
      const qint64 number = value.toInteger();
      // A 64-bit integer such as 3000000000 does not fit in int and is refused rather than cut
      // down.
      if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        throw WrongParameters("the number is out of range");
      }
      return static_cast<int>(number);
    }
    return RoundedInteger(value.toDouble());
  }
  if (value.isString()) {
    // Blanks around the text are dropped, so " 42 " gives 42.
    const QString text = value.toString().trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok, 10);
    if (ok) {
      if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max()) {
        throw WrongParameters("the number is out of range");
      }
      return static_cast<int>(whole);
    }
    // C locale: a point, no group separators.
    const double number = text.toDouble(&ok);
    if (!ok) throw WrongParameters("the text is not a number");
    return RoundedInteger(number);
  }
  throw WrongParameters("a number is expected");
}

}  // namespace kovo::object
