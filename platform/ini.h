#pragma once
// config.ini with the behaviour of the Windows profile routines: sections in square brackets,
// "key=value" lines, section and key names matched without regard to letter case, a missing
// file or key reads as the default, writing a key creates the file and the section and keeps
// every other section and key. Values are cp949 bytes.
//
// An object reads the file once, at its first read (a load): the keys read through it come
// from one reading of the file, however many they are. A write reads the file again first, so
// a key another window or process wrote meanwhile is kept, and later reads see what it wrote.
// Make a new object to see what others write later. One thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kovo {

namespace ini_detail {
struct Document;
}

// The whole numbers a setting may take, both ends included.
struct IntegerRange {
  int least = 0;
  int most = 0;
};

// A setting read against its range: the value that applies, and the log line that says why the
// fallback applies instead of what the file holds ("" when nothing is wrong).
struct RangedInteger {
  int value = 0;
  std::string problem;
};

class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& path() const { return path_; }
  bool exists() const;
  // The file's permission bits (0644 and the like); nothing when the file cannot be examined.
  std::optional<unsigned> permissions() const;
  bool sectionExists(std::string_view section) const;
  bool valueExists(std::string_view section, std::string_view key) const;

  std::string readString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // A value that is not a whole number reads as the fallback.
  int readInteger(std::string_view section, std::string_view key, int fallback) const;
  // A missing or empty key reads as the fallback. So does any other value that is not a whole
  // number inside `range` (text, a negative, a number too large), and `problem` then names the
  // file, the key, the value as written (its first kShownValueBytes and its length when it is
  // longer), the range and the fallback.
  RangedInteger readInteger(std::string_view section, std::string_view key, int fallback,
                            IntegerRange range) const;

  // Throws std::runtime_error when the file cannot be written. A file that holds a key
  // named PASSWORD or TOKEN (a secret) is written with mode 0600.
  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, int value);

  static constexpr std::size_t kShownValueBytes = 32;

 private:
  // The file as the first read found it.
  const ini_detail::Document& document() const;

  std::string path_;
  mutable std::shared_ptr<const ini_detail::Document> document_;
};

}  // namespace kovo
