/*
 * Checks that DatabaseKindForm, given a config.ini path, shows on FormCreate the KIND stored in
 * the DATABASE section and writes the chosen index back on Save. A missing file, a missing key, a
 * number outside 0 to 2 or a non-number all show 0, and only the missing file and the non-number
 * also show a dialog. Dialog texts are caught by ScriptedDialogs and compared as UTF-8.
 */
#include "admin/database_kind/database_kind_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/text.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"

namespace kovo::admin {
namespace {

// Reads the file as raw bytes so that CRLF endings and the byte order are compared exactly.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DatabaseKindFormTest, ShowsTheStoredKindAndSavesTheChosenOne) {
  struct Case {
    const char* name;
    std::optional<std::string> config;  // none: no config.ini
    int shown;
    std::vector<std::string> texts;  // UTF-8
  };
  // " 1" reads as 1 because the blank is ignored. 5 and -1 fall to 0 silently, while "abc" falls
  // to 0 and names the bad value in a dialog.
  const Case cases[] = {
      {"no config.ini",
       std::nullopt,
       0,
       {"config.ini 파일이 존재하지 않습니다. 노르바에 문의하시기 바랍니다."}},
      {"no KIND", "[DATABASE]\r\nNAME=KOVOMS\r\n", 0, {}},
      {"KIND 2", "[DATABASE]\r\nKIND=2\r\n", 2, {}},
      {"KIND 1 with a blank before", "[DATABASE]\r\nKIND= 1\r\n", 1, {}},
      {"KIND 5", "[DATABASE]\r\nKIND=5\r\n", 0, {}},
      {"KIND -1", "[DATABASE]\r\nKIND=-1\r\n", 0, {}},
      {"KIND abc", "[DATABASE]\r\nKIND=abc\r\n", 0, {"'abc' is not a valid integer value"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestConfigFolder folder;
    if (c.config) folder.writeConfig(*c.config);
    ScriptedDialogs dialogs;
    ScopedDialogs useDialogs(dialogs);
    DatabaseKindForm form(folder.configIniPath());

    form.FormCreate();

    EXPECT_EQ(form.ItemIndex(), c.shown);
    std::vector<std::string> texts;
    // The recorded texts are converted with text::toUtf8 so they compare with the UTF-8
    // expectations above.
    for (const std::string& shown : dialogs.texts()) texts.push_back(text::toUtf8(shown));
    EXPECT_EQ(texts, c.texts);
    // Save writes the shown index even when it came from a fallback. This is why every case, the
    // missing file included, ends with KIND equal to c.shown.
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(IniFile(folder.configIniPath()).readString("DATABASE", "KIND", "?"),
              std::to_string(c.shown));
  }
}

// Only the KIND line changes, from 0 to 2. The other keys, their order, the OPTION section and the
// CRLF endings must come back byte for byte.
TEST(DatabaseKindFormTest, SavingOracleChangesOnlyTheKind) {
  TestConfigFolder folder;
  folder.writeConfig(
      "[DATABASE]\r\nHOST=db1\r\nKIND=0\r\nNAME=KOVOMS\r\n[OPTION]\r\nSEND_SOCK_TIME=500\r\n");
  DatabaseKindForm form(folder.configIniPath());
  form.FormCreate();
  form.SetItemIndex(2);

  ASSERT_TRUE(form.Save());

  EXPECT_EQ(
      FileText(folder.configIniPath()),
      "[DATABASE]\r\nHOST=db1\r\nKIND=2\r\nNAME=KOVOMS\r\n[OPTION]\r\nSEND_SOCK_TIME=500\r\n");
}

}  // namespace
}  // namespace kovo::admin
