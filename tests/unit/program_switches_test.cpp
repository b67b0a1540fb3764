// The program's switches and what they are tied to: registration entries with the object
// service's token, and the automation lifetime.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "platform/ini.h"
#include "platform/registry.h"
#include "server/app/automation_lifetime.h"
#include "server/app/command_line.h"
#include "server/app/registration.h"
#include "server/object/authentication.h"

namespace kovo::app {
namespace {

using object::kProgramId;
using object::ReadServiceAddress;
using object::ServiceAddress;
using object::ServicePortProblem;

// With two switches the cases fix -embedding plus -regserver as automation, and -regserver plus
// -unregserver as registration.
TEST(CommandLineTest, ReadsSwitchesAfterDashOrSlashInAnyCase) {
  struct Case {
    QStringList arguments;
    StartMode expected;
  };
  const Case cases[] = {
      {{}, StartMode::kStandAlone},
      {{"-REGSERVER"}, StartMode::kRegister},
      {{"/regserver"}, StartMode::kRegister},
      {{"-RegServer"}, StartMode::kRegister},
      {{"/UNREGSERVER"}, StartMode::kUnregister},
      {{"-unregserver"}, StartMode::kUnregister},
      {{"-Automation"}, StartMode::kAutomation},
      {{"/EMBEDDING"}, StartMode::kAutomation},
      {{"-embedding", "-regserver"}, StartMode::kAutomation},
      {{"-regserver", "-unregserver"}, StartMode::kRegister},
      // Only the whole argument counts.
      {{"REGSERVER"}, StartMode::kStandAlone},
      {{"--regserver"}, StartMode::kStandAlone},
      {{"-regserverx"}, StartMode::kStandAlone},
      {{"-reg"}, StartMode::kStandAlone},
      {{"\\regserver"}, StartMode::kStandAlone},
  };
  for (const Case& c : cases) {
    // The joined arguments name the failing case in the message.
    EXPECT_EQ(ParseCommandLine(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
  }
}

TEST(RegistrationTest, WritesReadsAndRemovesTheEntry) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The sub/dir folders do not exist yet, so writeRegistration must create them.
  const std::string path = folder.filePath("sub/dir/registry.ini").toStdString();

  const Registration written =
      ServerRegistration("/opt/kovo/KovoServer", ServiceAddress{"10.1.2.3", 31000});
  writeRegistration(path, written);
  const auto read = readRegistration(path, kProgramId);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, written);
  // The class id and class values come from ServerRegistration itself, not from its arguments.
  EXPECT_EQ(read->classId, "{A6E1AD17-48D2-41F3-9036-1C6280BF663D}");
  const std::vector<std::pair<std::string, std::string>> classValues = {{"Sockets", "1"},
                                                                        {"Web", "1"}};
  EXPECT_EQ(read->classValues, classValues);
  // Lookups are by program id; an id with no entry gives nullopt rather than throwing.
  EXPECT_FALSE(readRegistration(path, "Other.Program").has_value());

  removeRegistration(path);
  EXPECT_FALSE(readRegistration(path, kProgramId).has_value());
  // Removing an entry that is already absent must not throw.
  EXPECT_NO_THROW(removeRegistration(path));  // already gone
}

TEST(RegistrationTest, ServiceAddressComesFromSectionComWithLoopbackDefaults) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // config.ini does not exist yet, so both address and port fall back to their loopback defaults.
  IniFile config(folder.filePath("config.ini").toStdString());
  ServiceAddress service = ReadServiceAddress(config);
  EXPECT_EQ(service.address, "127.0.0.1");
  EXPECT_EQ(service.port, 20211);

  config.writeString("COM", "ADDRESS", "0.0.0.0");
  config.writeString("COM", "PORT", "20300");
  service = ReadServiceAddress(config);
  EXPECT_EQ(service.address, "0.0.0.0");
  EXPECT_EQ(service.port, 20300);
  // An empty string means the port is acceptable and there is nothing to log.
  EXPECT_EQ(ServicePortProblem(config), "");

  // No port to listen on or to register: the default, and the line for the service's log.
  for (const char* port : {"0", "65536", "-1", "twenty"}) {
    config.writeString("COM", "PORT", port);
    // Zero, above 65535, negative and non-numeric values all fall back to 20211, and the problem
    // text quotes the raw value.
    EXPECT_EQ(ReadServiceAddress(config).port, 20211) << port;
    EXPECT_EQ(ServicePortProblem(config), "config.ini COM PORT = " + std::string(port) +
                                              " is not a whole number from 1 to 65535; 20211 "
                                              "applies");
  }
}

TEST(RegistrationTest, AnUnwritableStoreThrows) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A file where the folder should be.
  std::ofstream(folder.filePath("blocker").toStdString()) << "x";
  // Creating the folder fails because a regular file holds its name, and writeRegistration reports
  // that as runtime_error.
  const std::string path = folder.filePath("blocker/registry.ini").toStdString();
  EXPECT_THROW(writeRegistration(path, ServerRegistration("/p", {"127.0.0.1", 1})),
               std::runtime_error);
}

// The token a start writes is read back and the file is its owner's alone, also where an older
// file was readable by all; a registration without a token (-REGSERVER) keeps the one there.
TEST(RegistrationTest, TheTokenIsKeptForItsOwnerAlone) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("registry.ini").toStdString();
  // An existing file readable by all, to show a write narrows it to 0600.
  std::ofstream(path) << "[old]\n";
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  const auto mode = [&] {
    struct stat status {};
    // Keeps only the permission bits; a failed stat gives 0, which no expectation matches.
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
  };

  writeRegistration(path, ServerRegistration("/p", {"127.0.0.1", 1}, "ab12"));
  EXPECT_EQ(readRegistration(path, kProgramId)->token, "ab12");
  EXPECT_EQ(mode(), 0600u);

  ::setenv("KOVO_REGISTRY", path.c_str(), 1);
  // RegisterServer finds its store through KOVO_REGISTRY. Without a token it changes the program
  // path but keeps ab12; with cd34 it replaces the token.
  RegisterServer("/q");
  EXPECT_EQ(readRegistration(path, kProgramId)->programPath, "/q");
  EXPECT_EQ(readRegistration(path, kProgramId)->token, "ab12");
  RegisterServer("/q", "cd34");
  EXPECT_EQ(readRegistration(path, kProgramId)->token, "cd34");
  EXPECT_EQ(mode(), 0600u);
  ::unsetenv("KOVO_REGISTRY");
}

// A token of config.ini is worth a warning wherever a user other than the file's owner may read
// it; a fresh token of the start is not in the file at all.
TEST(ServiceTokenTest, AConfiguredTokenOthersMayReadIsWarnedOf) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string config = folder.filePath("config.ini").toStdString();
  struct Case {
    const char* content;
    mode_t mode;
    bool warned;
  };
  // Any group or other read bit on a non-empty COM TOKEN warns. A blank token, or a TOKEN under
  // another section, does not.
  const Case cases[] = {
      {"[COM]\r\nTOKEN=5eed0123\r\n", 0600, false},
      {"[COM]\r\nTOKEN=5eed0123\r\n", 0644, true},
      {"[COM]\r\nTOKEN=5eed0123\r\n", 0640, true},
      {"[COM]\r\nTOKEN=5eed0123\r\n", 0604, true},
      {"[COM]\r\nTOKEN= \r\nPORT=20300\r\n", 0644, false},
      {"[OPTION]\r\nTOKEN=5eed0123\r\n", 0644, false},
  };
  for (const Case& c : cases) {
    std::ofstream(config, std::ios::trunc) << c.content;
    ASSERT_EQ(::chmod(config.c_str(), c.mode), 0);
    // An empty result means no warning.
    const std::string warning = object::ExposedTokenWarning(IniFile(config));
    SCOPED_TRACE(std::string(c.content) + " " + std::to_string(c.mode));
    EXPECT_EQ(!warning.empty(), c.warned) << warning;
    // The exact wording is checked once; it shows the mode in octal, as 0644.
    if (c.mode == 0644 && c.warned) {
      EXPECT_EQ(warning,
                "config.ini sets COM TOKEN and other local users can read it (mode 0644): whoever "
                "reads it can call the object service; let its owner alone read it (chmod 600 "
                "config.ini)");
    }
  }
}

TEST(ServiceTokenTest, FreshAtEveryStartUnlessConfigured) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string config = folder.filePath("config.ini").toStdString();
  // With no config.ini a token of 64 lowercase hex digits is made, and a second call makes a
  // different one.
  const std::string fresh = object::ServiceToken(IniFile(config));
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromStdString(fresh)).hasMatch())
      << fresh;
  EXPECT_NE(object::ServiceToken(IniFile(config)), fresh);
  std::ofstream(config) << "[COM]\r\nTOKEN= 5eed0123 \r\n";
  // A configured token is used with its surrounding spaces trimmed.
  EXPECT_EQ(object::ServiceToken(IniFile(config)), "5eed0123");

  struct Case {
    const char* given;
    const char* token;
    bool same;
  };
  // Only an exact match is the same token: a differing character, a prefix, an extension or an
  // empty given string all fail, and two empty strings also fail.
  const Case cases[] = {{"5eed", "5eed", true},   {"5eee", "5eed", false}, {"5ee", "5eed", false},
                        {"5eed0", "5eed", false}, {"", "5eed", false},     {"", "", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(object::SameToken(c.given, c.token), c.same) << c.given << " / " << c.token;
  }
}

TEST(AutomationLifetimeTest, OnlyAnAutomationCopyEndsWithItsLastClient) {
  // The lifetime counts created and released objects. Only in automation mode does reaching zero
  // call the end callback, and then just once.
  for (const bool automation : {true, false}) {
    int ends = 0;
    AutomationLifetime lifetime(automation, [&ends] { ++ends; });
    lifetime.ObjectCreated();
    lifetime.ObjectCreated();
    lifetime.ObjectReleased();
    EXPECT_EQ(ends, 0);
    lifetime.ObjectReleased();
    EXPECT_EQ(ends, automation ? 1 : 0);
    lifetime.ObjectReleased();  // a release too many ends nothing twice
    EXPECT_EQ(ends, automation ? 1 : 0);
  }
}

}  // namespace
}  // namespace kovo::app
