#pragma once
// config.ini with the behaviour of the Windows profile routines: sections in square brackets,
// "key=value" lines, section and key names matched without regard to letter case, a missing
// file or key reads as the default, writing a key creates the file and the section and keeps
// every other section and key. Values are cp949 bytes. The file is read on every call, so a
// change written by another window or process is seen at once.

#include <string>
#include <string_view>

namespace kovo {

class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& path() const { return path_; }
  bool exists() const;
  bool sectionExists(std::string_view section) const;
  bool valueExists(std::string_view section, std::string_view key) const;

  std::string readString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // A value that is not a whole number reads as the fallback.
  int readInteger(std::string_view section, std::string_view key, int fallback) const;

  // Throws std::runtime_error when the file cannot be written. A file that holds a key
  // named PASSWORD is written with mode 0600.
  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, int value);

 private:
  std::string path_;
};

}  // namespace kovo
