#include "platform/program_folder.h"

#include <cstdlib>
#include <filesystem>

namespace kovo {
namespace {

std::string withoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

// Not cached: tests point KOVOSERVER_HOME at a fresh folder each.
std::string programFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* home = std::getenv("KOVOSERVER_HOME"); home != nullptr && *home != '\0') {
    // Absolute, so a later change of the working folder cannot move the files.
    const fs::path absolute = fs::absolute(home, ec);
    return withoutTrailingSlash(ec ? std::string(home) : absolute.lexically_normal().string());
  }
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return withoutTrailingSlash(executable.parent_path().string());
  return withoutTrailingSlash(fs::current_path(ec).string());
}

std::string configIniPath() {
  const std::string folder = programFolder();
  return folder == "/" ? "/config.ini" : folder + "/config.ini";
}

}  // namespace kovo
