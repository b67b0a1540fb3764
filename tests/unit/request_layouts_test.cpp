/*
 * Tests the fixed-width layouts that turn a database row into a request message, and the {name}
 * text patterns. Assemble passes a column map through RowSource, whose lookup uses map::at and so
 * throws std::out_of_range for an absent column. It also passes a company name, a date and a time,
 * and AssembleRow appends to the given string. The Giche tests read byte offsets in the 300-byte
 * kCreateGicheData message to see which account comes first and which name is sent.
 */
#include "server/builders/request_layouts.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "platform/text.h"
#include "server/builders/builder_table.h"
#include "server/builders/text_pattern.h"

namespace kovo::builders {
namespace {

using Row = std::map<std::string, std::string>;

// A general-transfer row with every column the layout reads; tests change a few.
Row GicheRow() {
  // With these values unchanged, the assembled message is exactly 300 bytes, the size the first
  // Giche test asserts.
  return {{"Service", "QX2"},
          {"Sendid", "SENDER0001"},
          {"Recvid", "RECVER0002"},
          {"Firmid", "FIRM0001"},
          {"Bankid", "20"},
          {"Up_GubunCode", "0100100"},
          {"SeqNo", "7"},
          {"SendDate", "20240315"},
          {"SendTime", "093000"},
          {"common_dummy", ""},
          {"MoBankNo", "MOBANK"},
          {"BankNo", "BANK"},
          {"Passwd", "1234"},
          {"boki", "B"},
          {"Gubun", "20"},
          {"Price", "100"},
          {"Trans_BankID", "20"},
          {"Fee", "0"},
          {"CMSCode", "C"},
          {"Name", "OWNNAME"},
          {"taprocno", ""},
          {"taerrfee", ""},
          {"taerrprice", ""},
          {"TAERRMONEY", ""},
          {"DUMMY", ""}};
}

std::string Assemble(const BuilderDefinition& builder, const Row& values) {
  // The lambda copies the column name into a std::string for map::at, so an absent column throws
  // out of the lookup and through AssembleRow.
  const RowSource row{[&values](std::string_view column) { return values.at(std::string(column)); },
                      "COMPANY", "20240315", "140509"};
  std::string message;
  AssembleRow(builder, row, message);
  return message;
}

TEST(GicheRulesTest, AccountOrderAndNameFollowTheRow) {
  // The company name padded to 14 bytes between the bytes 0x0E and 0x0F, 16 in all, the width of
  // the name field at offset 220.
  const std::string wrappedCompany =
      "\x0E"
      "COMPANY       "
      "\x0F";
  const std::string ownName = "OWNNAME         ";
  struct Case {
    const char* gubun;
    const char* bankId;
    const char* transBankId;
    bool bankNoFirst;
    bool sendsOwnName;
  };
  // Only Gubun 20 with Bankid 20 puts BankNo first. The row's Name is sent only for Gubun 30
  // (trimmed) with Bankid 23 and a Trans_BankID other than 23, empty included.
  const Case cases[] = {
      {"20", "20", "20", true, false},  {"20", "11", "20", false, false},
      {"2", "20", "20", false, false},                                     // " 2" is not "20"
      {"30", "23", "11", false, true},  {"30", "23", "23", false, false},  // to its own bank
      {" 30", "23", "11", false, true},                                    // compared trimmed
      {"30", "23", "", false, true},    {"30", "24", "11", false, false},
      {"31", "23", "11", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gubun) + "/" + c.bankId + "/" + c.transBankId);
    Row row = GicheRow();
    row["Gubun"] = c.gubun;
    row["Bankid"] = c.bankId;
    row["Trans_BankID"] = c.transBankId;
    const std::string message = Assemble(kCreateGicheData, row);
    ASSERT_EQ(message.size(), 300u);
    // Both account fields are 15 bytes, space padded, at offsets 120 and 180.
    EXPECT_EQ(message.substr(120, 15), c.bankNoFirst ? "BANK           " : "MOBANK         ");
    EXPECT_EQ(message.substr(180, 15), c.bankNoFirst ? "MOBANK         " : "BANK           ");
    EXPECT_EQ(message.substr(220, 16), c.sendsOwnName ? ownName : wrappedCompany);
  }
}

TEST(GicheRulesTest, RawSendDateAndTimeChangeTheLength) {
  // SendTime is copied unpadded, so a 5-byte time gives 299 bytes and a 7-byte time gives 301.
  for (const auto& [sendTime, size] :
       {std::pair{"093000", 300u}, {"09300", 299u}, {"0930001", 301u}}) {
    Row row = GicheRow();
    row["SendTime"] = sendTime;
    const std::string message = Assemble(kCreateGicheData, row);
    EXPECT_EQ(message.size(), size) << sendTime;
    // Date and time sit together from offset 71, 8 bytes of date plus however many the time has.
    EXPECT_EQ(message.substr(71, 8 + std::string(sendTime).size()),
              std::string("20240315") + sendTime);
  }
}

TEST(AssembleRowTest, AFailingColumnLeavesTheFieldsBeforeIt) {
  Row row = GicheRow();
  // Price is read after Gubun, so removing it makes the lookup throw with 151 bytes already
  // appended.
  row.erase("Price");
  const RowSource source{[&row](std::string_view column) { return row.at(std::string(column)); },
                         "COMPANY", "", ""};
  std::string message;
  EXPECT_THROW(AssembleRow(kCreateGicheData, source, message), std::out_of_range);
  EXPECT_EQ(message.size(), 151u);  // up to Gubun
  // Gubun's two bytes are the last ones appended, at offsets 149 and 150.
  EXPECT_EQ(message.substr(149), "20");
}

// Placeholder values are inserted as given, already CP949, while only the pattern's own literal
// text is converted. Unknown names and unbalanced or doubled braces throw std::logic_error.
TEST(TextPatternTest, ExpandsPlaceholdersAndConvertsOnlyTheLiteralText) {
  const std::string cp949Value = "홍길동"_cp949;
  const auto values = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "user") return cp949Value;
    if (name == "n") return "7";
    if (name == "empty") return "";
    return std::nullopt;
  };
  EXPECT_EQ(ExpandPattern("수납 {user}:{n}:{empty}]", values), "수납 "_cp949 + cp949Value + ":7:]");
  EXPECT_EQ(ExpandPattern("", values), "");
  EXPECT_EQ(ExpandPattern("{n}{n}", values), "77");
  for (const char* bad : {"{unknown}", "{n", "n}", "{n}}", "{{n}"}) {
    EXPECT_THROW(ExpandPattern(bad, values), std::logic_error) << bad;
  }
}

TEST(TextPatternTest, ChecksPlaceholderNames) {
  // PatternUsesOnly is constexpr, so names are checked at compile time. The third argument admits
  // {row:...} placeholders but still rejects an empty name after row:.
  constexpr std::string_view names[] = {"a", "b"};
  static_assert(PatternUsesOnly("x {a} y {b}", names));
  static_assert(!PatternUsesOnly("x {c}", names));
  static_assert(!PatternUsesOnly("x {a", names));
  static_assert(!PatternUsesOnly("x a}", names));
  static_assert(!PatternUsesOnly("{row:Message}", names));
  static_assert(PatternUsesOnly("{row:Message}", names, true));
  static_assert(!PatternUsesOnly("{row:}", names, true));
}

}  // namespace
}  // namespace kovo::builders
