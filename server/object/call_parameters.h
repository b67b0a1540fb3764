#pragma once
// Parameters of object-service calls, converted as an automation variant converts them: a
// number where text is wanted becomes its decimal text, a text that holds a number where a
// number is wanted becomes that number (rounded half to even). Anything else (a text that is no
// number, a number out of range, true/false, null, an array or object) is refused.

#include <QJsonValue>
#include <stdexcept>
#include <string>

namespace kovo::object {

class WrongParameters : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The parameter as cp949 text. Throws WrongParameters, also for a text with a character cp949 has
// no form for (naming it), so nothing is ever run or written with that character replaced.
std::string ParameterText(const QJsonValue& value);
// The parameter as a 32-bit integer. Throws WrongParameters.
int ParameterInteger(const QJsonValue& value);

}  // namespace kovo::object
