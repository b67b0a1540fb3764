#include "platform/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/text.h"

namespace kovo {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  std::string pathOf(const char* name) const { return dir_.filePath(name).toStdString(); }

  void writeFile(const std::string& content) const {
    std::ofstream(path_, std::ios::binary) << content;
  }

  std::string readFile() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  unsigned mode() const {
    struct stat info {};
    EXPECT_EQ(::stat(path_.c_str(), &info), 0);
    return info.st_mode & 0777;
  }

  std::vector<std::string> folderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path().toStdString())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  QTemporaryDir dir_;
  std::string path_ = pathOf("config.ini");
  IniFile ini_{path_};
};

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
  EXPECT_FALSE(ini_.exists());
  EXPECT_FALSE(ini_.sectionExists("DATABASE"));
  EXPECT_FALSE(ini_.valueExists("DATABASE", "HOST"));
  EXPECT_EQ(ini_.readString("DATABASE", "HOST", "LocalHost"), "LocalHost");
  EXPECT_EQ(ini_.readInteger("OPTION", "SEND_SOCK_TIME", 400), 400);
}

TEST_F(IniFileTest, WritingCreatesFileAndSectionWithCrlf) {
  ini_.writeString("DATABASE", "HOST", "db1");
  ini_.writeInteger("OPTION", "CLIENT_NOTI_TIME", 5);

  EXPECT_EQ(readFile(), "[DATABASE]\r\nHOST=db1\r\n[OPTION]\r\nCLIENT_NOTI_TIME=5\r\n");
  EXPECT_EQ(mode(), 0644u);
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"config.ini"});  // no temporary left
}

TEST_F(IniFileTest, ReadsProfileSyntax) {
  writeFile(
      "STRAY=before any section\r\n"
      "; comment=not a key\r\n"
      "[ Database ]\r\n"
      "  host  =  db1  \r\n"
      "\tPort\t=\t3307\r\n"
      "HOST=second wins never\r\n"
      "Password=\r\n"
      "Url=a=b\r\n"
      "[DATABASE]\r\n"
      "NAME=from the second copy\r\n"
      "[OPTION]\r\n"
      ";SEND_SOCK_TIME=1\r\n");

  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"DATABASE", "HOST", "db1"},        // letter case and blanks ignored
      {"database", "PORT", "3307"},       // tabs count as blanks
      {"DATABASE", "PASSWORD", ""},       // present but empty: not the fallback
      {"DATABASE", "URL", "a=b"},         // the first '=' splits
      {"DATABASE", "NAME", "fallback"},   // only the first copy of a section is read
      {"DATABASE", "STRAY", "fallback"},  // lines before any section belong to none
      {"OPTION", "SEND_SOCK_TIME", "fallback"},
      {"OPTION", "; comment", "fallback"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini_.readString(c.section, c.key, "fallback"), c.expected)
        << c.section << "/" << c.key;
  }
  EXPECT_TRUE(ini_.valueExists("DATABASE", "password"));
  EXPECT_FALSE(ini_.valueExists("DATABASE", "NAME"));
  EXPECT_TRUE(ini_.sectionExists("database"));
  // A header with no key does not count as a section, as with the profile routines.
  EXPECT_FALSE(ini_.sectionExists("OPTION"));
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLineAndKeepTheFileEnding) {
  writeFile(
      "; settings\n"
      "[DATABASE]\n"
      "host = old\n"
      "USER=root\n"
      "\n"
      "; the options\n"
      "[OPTION]\n"
      "SEND_SOCK_TIME=400\n");

  ini_.writeString("database", "HOST", "new");
  ini_.writeString("DATABASE", "NAME", "KOVOMS");
  ini_.writeString("COM", "PORT", "20211");
  ini_.writeString("OPTION", "CLIENT_NOTI_TIME", "3");

  EXPECT_EQ(readFile(),
            "; settings\n"
            "[DATABASE]\n"
            "host=new\n"
            "USER=root\n"
            "NAME=KOVOMS\n"
            "\n"
            "; the options\n"
            "[OPTION]\n"
            "SEND_SOCK_TIME=400\n"
            "CLIENT_NOTI_TIME=3\n"
            "[COM]\n"
            "PORT=20211\n");
}

TEST_F(IniFileTest, FileWithASecretIsPrivate) {
  for (const auto& [section, key] : {std::pair{"DATABASE", "Password"}, {"COM", "TOKEN"}}) {
    SCOPED_TRACE(key);
    std::filesystem::remove(path_);
    ini_.writeString("DATABASE", "HOST", "db1");
    EXPECT_EQ(mode(), 0644u);
    ini_.writeString(section, key, "");
    EXPECT_EQ(mode(), 0600u);
    ini_.writeString("OPTION", "SEND_SOCK_TIME", "400");  // a later write keeps it private
    EXPECT_EQ(mode(), 0600u);
  }
}

TEST_F(IniFileTest, Cp949BytesRoundTripUnchanged) {
  // Second bytes 0x41 and 0x61 are ASCII letters inside double-byte characters: the two keys
  // differ and must not be matched as one. The value ends in half a character.
  const std::string upperKey = "\xB0\x41";
  const std::string lowerKey = "\xB0\x61";
  const std::string value = "거래은행 [x]=;"_cp949 + "\xC7";
  const std::string section = "은행"_cp949;

  ini_.writeString(section, upperKey, value);
  ini_.writeString(section, lowerKey, "other");

  EXPECT_EQ(ini_.readString(section, upperKey, ""), value);
  EXPECT_EQ(ini_.readString(section, lowerKey, ""), "other");
  EXPECT_EQ(readFile(),
            "[" + section + "]\r\n" + upperKey + "=" + value + "\r\n" + lowerKey + "=other\r\n");
}

TEST_F(IniFileTest, ReadIntegerFallsBackOnJunk) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"42", 42},  {" -7 ", -7}, {"+5", 5},           {"", 99},  {"12abc", 99}, {"abc", 99},
      {"1.5", 99}, {"0x10", 99}, {"99999999999", 99}, {"-", 99}, {"+-5", 99},
  };
  for (const Case& c : cases) {
    ini_.writeString("OPTION", "N", c.text);
    EXPECT_EQ(ini_.readInteger("OPTION", "N", 99), c.expected) << '"' << c.text << '"';
  }
}

// An object reads the file once: the keys of one load come from one reading, however many are
// read, and a new object sees a later change. A write reads the file again first.
TEST_F(IniFileTest, AnObjectReadsTheFileOnce) {
  writeFile("[DATABASE]\r\nHOST=db1\r\nNAME=one\r\n");
  EXPECT_EQ(ini_.readString("DATABASE", "HOST", ""), "db1");
  writeFile("[DATABASE]\r\nHOST=db2\r\nNAME=two\r\n");
  EXPECT_EQ(ini_.readString("DATABASE", "NAME", ""), "one");
  EXPECT_EQ(IniFile(path_).readString("DATABASE", "NAME", ""), "two");
  ini_.writeString("DATABASE", "USER", "ops");
  EXPECT_EQ(ini_.readString("DATABASE", "NAME", ""), "two");
  EXPECT_EQ(ini_.readString("DATABASE", "USER", ""), "ops");
  EXPECT_EQ(readFile(), "[DATABASE]\r\nHOST=db2\r\nNAME=two\r\nUSER=ops\r\n");
}

// A value outside its range is named by its first bytes (on a whole character) and its length:
// a value of megabytes makes no line of megabytes.
TEST_F(IniFileTest, AValueOutsideItsRangeIsNamedByItsStart) {
  struct Case {
    std::string value;
    std::string named;
  };
  const Case cases[] = {
      {"12345", "12345"},
      {std::string(32, '9'), std::string(32, '9')},
      {std::string(10 * 1024 * 1024, '7'), std::string(32, '7') + "... (10485760 bytes)"},
      {std::string(31, 'x') + "가나"_cp949, std::string(31, 'x') + "... (35 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    writeFile("[LIMITS]\r\nN=" + c.value + "\r\n");
    const RangedInteger read = IniFile(path_).readInteger("LIMITS", "N", 5, {1, 10});
    EXPECT_EQ(read.value, 5);
    EXPECT_EQ(read.problem, "config.ini LIMITS N = " + c.named +
                                " is not a whole number from 1 to 10; 5 applies");
  }
}

TEST_F(IniFileTest, RefusesWhatWouldBreakTheFile) {
  writeFile("[DATABASE]\r\nHOST=db1\r\n");
  EXPECT_THROW(ini_.writeString("DATABASE", "PASSWORD", "x\r\n[OTHER]"), std::invalid_argument);
  EXPECT_THROW(ini_.writeString("DATABASE", "A=B", "x"), std::invalid_argument);
  EXPECT_THROW(ini_.writeString("DATA]BASE", "A", "x"), std::invalid_argument);
  EXPECT_EQ(readFile(), "[DATABASE]\r\nHOST=db1\r\n");

  IniFile nowhere(pathOf("missing-folder/config.ini"));
  EXPECT_THROW(nowhere.writeString("DATABASE", "HOST", "db1"), std::runtime_error);
}

TEST_F(IniFileTest, WritesThroughASymbolicLink) {
  const std::string target = pathOf("real.ini");
  std::ofstream(target, std::ios::binary) << "[A]\r\nX=1\r\n";
  std::filesystem::create_symlink(target, path_);

  ini_.writeString("A", "Y", "2");

  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(readFile(), "[A]\r\nX=1\r\nY=2\r\n");
}

}  // namespace
}  // namespace kovo
