#pragma once
// A file opened for appending (created when missing), written with unbuffered writes so every
// line is in the file when write() returns, and closed when the object goes.

#include <string>
#include <string_view>

namespace kovo::logging {

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // False (errno set) when the file cannot be opened or created.
  bool open(const std::string& path);
  // Writes all of `bytes`; false (errno set) on any error.
  bool write(std::string_view bytes);
  // False when closing reported an error; the file is closed either way.
  bool close();
  bool isOpen() const { return fd_ >= 0; }
  // Whether the open file is still the one `path` names (not deleted, renamed or replaced).
  bool isStill(const std::string& path) const;

 private:
  int fd_ = -1;
};

}  // namespace kovo::logging
