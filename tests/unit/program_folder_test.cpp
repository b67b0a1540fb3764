/*
 * Checks programFolder. KOVOSERVER_HOME wins, with trailing slashes dropped ("home//" gives home)
 * and a relative value resolved against the current folder; unset, the folder of /proc/self/exe
 * applies. configIniPath appends config.ini.
 */
#include "platform/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

namespace kovo {
namespace {

TEST(ProgramFolderTest, HomeVariableOrTheProgramsFolder) {
  QTemporaryDir dir;
  const std::string home = dir.path().toStdString();

  ::setenv("KOVOSERVER_HOME", (home + "//").c_str(), 1);
  EXPECT_EQ(programFolder(), home);
  EXPECT_EQ(configIniPath(), home + "/config.ini");

  // A relative folder is fixed to an absolute one.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(home);
  ::setenv("KOVOSERVER_HOME", "sub", 1);
  EXPECT_EQ(programFolder(), home + "/sub");
  // Restores the working folder so later tests see the usual one.
  std::filesystem::current_path(previous);

  ::unsetenv("KOVOSERVER_HOME");
  EXPECT_EQ(programFolder(),
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace kovo
