/*
 * Checks how ParameterText and ParameterInteger turn one JSON call parameter into a string or an
 * int, or refuse it by throwing WrongParameters. Each test runs a table of JSON texts through Json
 * and then compares the result or expects the throw.
 */
#include "server/object/call_parameters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

#include "platform/text.h"

namespace kovo::object {
namespace {

// The value of a JSON text as the wire delivers it.
QJsonValue Json(const char* text) {
  // Wrapping the text in an array lets bare scalars such as 25 or null parse as its single
  // element.
  return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

TEST(CallParametersTest, TextParameters) {
  struct Case {
    const char* json;
    std::optional<std::string> text;  // nothing: refused
  };
  // Numbers come back as short decimal text: 25.0 gives "25", and 12345678901234567 keeps all 17
  // digits. Korean text comes back in cp949.
  const Case cases[] = {
      {R"("0011000")", "0011000"},
      {R"("한글 ab")", text::toCp949("한글 ab")},
      {"25", "25"},
      {"-7", "-7"},
      {"25.0", "25"},
      {"1.5", "1.5"},
      {"12345678901234567", "12345678901234567"},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {R"({"a":1})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.text) {
      EXPECT_EQ(ParameterText(Json(c.json)), *c.text);
    } else {
      EXPECT_THROW(ParameterText(Json(c.json)), WrongParameters);
    }
  }
}

TEST(CallParametersTest, IntegerParameters) {
  struct Case {
    const char* json;
    std::optional<int> number;  // nothing: refused
  };
  // Fractions round half to even: 2.5 gives 2 and 3.5 gives 4. A string is trimmed before it is
  // read. 2147483648 is one past the int maximum, so it is refused.
  const Case cases[] = {
      {"10", 10},
      {R"("10")", 10},
      {R"(" 5 ")", 5},
      {R"("-3")", -3},
      {"2.5", 2},
      {"3.5", 4},
      {R"("2.5")", 2},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {R"("ten")", std::nullopt},
      {R"("")", std::nullopt},
      {R"("1,000")", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.number) {
      EXPECT_EQ(ParameterInteger(Json(c.json)), *c.number);
    } else {
      EXPECT_THROW(ParameterInteger(Json(c.json)), WrongParameters);
    }
  }
}

}  // namespace
}  // namespace kovo::object
