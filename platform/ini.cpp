#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/text.h"

namespace kovo {
namespace ini_detail {

// A parsed file keeps every line as it was, so a write changes only the line it means to.
struct Line {
  enum class Kind { kOther, kSection, kEntry };
  std::string raw;
  Kind kind = Kind::kOther;
  std::string name;   // section name, or key of an entry
  std::string value;  // value of an entry
};

struct Document {
  std::vector<Line> lines;
  std::string lineEnd = "\r\n";  // a new file gets the ending of the Windows routines
};

}  // namespace ini_detail

namespace {

using ini_detail::Document;
using ini_detail::Line;

std::string_view trimBlanks(std::string_view s) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Names compare without regard to ASCII letter case. The second byte of a double-byte cp949
// character may be an ASCII letter and must not be folded, or two different Korean names
// would match.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (isLeadByte(ca) && i + 1 < a.size()) {
      if (ca != cb || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    const auto fold = [](unsigned char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    };
    if (fold(ca) != fold(cb)) return false;
  }
  return true;
}

Line parseLine(std::string raw) {
  Line line;
  line.raw = std::move(raw);
  const std::string_view text = trimBlanks(line.raw);
  if (text.empty() || text.front() == ';') return line;
  if (text.front() == '[') {
    const auto close = text.find(']');
    if (close != std::string_view::npos) {
      line.kind = Line::Kind::kSection;
      line.name = trimBlanks(text.substr(1, close - 1));
    }
    return line;
  }
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  const std::string_view key = trimBlanks(text.substr(0, equals));
  if (key.empty()) return line;
  line.kind = Line::Kind::kEntry;
  line.name = key;
  line.value = trimBlanks(text.substr(equals + 1));
  return line;
}

// A missing or unreadable file reads as empty, as the profile routines do.
Document load(const std::string& path) {
  Document doc;
  std::ifstream in(path, std::ios::binary);
  if (!in) return doc;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto firstBreak = content.find('\n');
  if (firstBreak != std::string::npos && (firstBreak == 0 || content[firstBreak - 1] != '\r')) {
    doc.lineEnd = "\n";
  }
  std::size_t start = 0;
  while (start < content.size()) {
    auto end = content.find('\n', start);
    const bool lastLine = end == std::string::npos;
    if (lastLine) end = content.size();
    std::string raw = content.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    doc.lines.push_back(parseLine(std::move(raw)));
    start = end + 1;
  }
  return doc;
}

// Index of the first section header with this name. Lines before any header belong to none.
std::optional<std::size_t> findSection(const Document& doc, std::string_view section) {
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    const Line& line = doc.lines[i];
    if (line.kind == Line::Kind::kSection && sameName(line.name, section)) return i;
  }
  return std::nullopt;
}

// One past the last line of the section whose header is at `header`.
std::size_t sectionEnd(const Document& doc, std::size_t header) {
  std::size_t i = header + 1;
  while (i < doc.lines.size() && doc.lines[i].kind != Line::Kind::kSection) ++i;
  return i;
}

std::optional<std::size_t> findEntry(const Document& doc, std::string_view section,
                                     std::string_view key) {
  const auto header = findSection(doc, section);
  if (!header) return std::nullopt;
  const std::size_t end = sectionEnd(doc, *header);
  for (std::size_t i = *header + 1; i < end; ++i) {
    const Line& line = doc.lines[i];
    if (line.kind == Line::Kind::kEntry && sameName(line.name, key)) return i;
  }
  return std::nullopt;
}

// A database password or the object service's token. Any such line counts, also one before the
// first section that no reader sees.
bool holdsSecret(const Document& doc) {
  for (const Line& line : doc.lines) {
    if (line.kind == Line::Kind::kEntry &&
        (sameName(line.name, "PASSWORD") || sameName(line.name, "TOKEN"))) {
      return true;
    }
  }
  return false;
}

// A whole number as the profile routines read one: an optional sign, digits, nothing else.
std::optional<int> parseInteger(const std::string& text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+' || (digits.front() == '-' && text.front() == '+')) {
    return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

[[noreturn]] void throwWriteError(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

// Writes beside the target and renames over it, so a crash or a full disk never leaves a
// half-written config.ini; the mode is set before the secret reaches the disk.
void saveAtomically(const std::string& path, const Document& doc) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Write through a symbolic link instead of replacing it with a plain file.
  fs::path target = path;
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }

  std::string content;
  for (const Line& line : doc.lines) {
    content += line.raw;
    content += doc.lineEnd;
  }
  const mode_t mode = holdsSecret(doc) ? 0600 : 0644;

  std::string tempPath = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(tempPath.data());
  if (fd < 0) throwWriteError("cannot create a temporary file for", target.string(), errno);
  const auto fail = [&](const char* what) {
    const int error = errno;
    ::close(fd);
    ::unlink(tempPath.c_str());
    throwWriteError(what, target.string(), error);
  };
  if (::fchmod(fd, mode) != 0) fail("cannot set the mode of");
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write");
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail("cannot flush");
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(tempPath.c_str());
    throwWriteError("cannot close", target.string(), error);
  }
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(tempPath.c_str());
    throwWriteError("cannot replace", target.string(), error);
  }
  const std::string folder =
      target.has_parent_path() ? target.parent_path().string() : std::string(".");
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

// A name or value that would break the line structure would corrupt the file for every later
// reader, so it is refused instead of written.
void checkWritable(std::string_view section, std::string_view key, std::string_view value) {
  const auto hasBreak = [](std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
  };
  if (trimBlanks(section).empty() || trimBlanks(key).empty() || hasBreak(section) ||
      hasBreak(key) || hasBreak(value) || section.find(']') != std::string_view::npos ||
      key.find('=') != std::string_view::npos || trimBlanks(key).front() == ';' ||
      trimBlanks(key).front() == '[') {
    throw std::invalid_argument("config.ini: section or key name or value cannot be written");
  }
}

// Writes within one process are serialised so that two windows cannot lose each other's key.
std::mutex& writeMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

bool IniFile::exists() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(path_, ec);
}

std::optional<unsigned> IniFile::permissions() const {
  struct stat status {};
  if (::stat(path_.c_str(), &status) != 0) return std::nullopt;
  return static_cast<unsigned>(status.st_mode & 0777);
}

const Document& IniFile::document() const {
  if (!document_) document_ = std::make_shared<const Document>(load(path_));
  return *document_;
}

// As the profile routines list a section by its keys, a header without any key does not count.
bool IniFile::sectionExists(std::string_view section) const {
  const Document& doc = document();
  const auto header = findSection(doc, section);
  if (!header) return false;
  const std::size_t end = sectionEnd(doc, *header);
  for (std::size_t i = *header + 1; i < end; ++i) {
    if (doc.lines[i].kind == Line::Kind::kEntry) return true;
  }
  return false;
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
  return findEntry(document(), section, key).has_value();
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  const Document& doc = document();
  const auto entry = findEntry(doc, section, key);
  if (!entry) return std::string(fallback);
  return doc.lines[*entry].value;
}

int IniFile::readInteger(std::string_view section, std::string_view key, int fallback) const {
  return parseInteger(readString(section, key, "")).value_or(fallback);
}

RangedInteger IniFile::readInteger(std::string_view section, std::string_view key, int fallback,
                                   IntegerRange range) const {
  const std::string text = readString(section, key, "");
  if (text.empty()) return {fallback, ""};
  const std::optional<int> value = parseInteger(text);
  if (value && *value >= range.least && *value <= range.most) return {*value, ""};
  // A value of megabytes is named by its start and its length, not written whole.
  const std::string shown = text.size() <= kShownValueBytes
                                ? text
                                : std::string(text::cp949Head(text, kShownValueBytes)) + "... (" +
                                      std::to_string(text.size()) + " bytes)";
  return {fallback, std::filesystem::path(path_).filename().string() + " " + std::string(section) +
                        " " + std::string(key) + " = " + shown + " is not a whole number from " +
                        std::to_string(range.least) + " to " + std::to_string(range.most) + "; " +
                        std::to_string(fallback) + " applies"};
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  checkWritable(section, key, value);
  section = trimBlanks(section);
  key = trimBlanks(key);
  std::lock_guard lock(writeMutex());
  Document doc = load(path_);

  if (const auto entry = findEntry(doc, section, key)) {
    Line& line = doc.lines[*entry];
    // Keep the spelling of the key already in the file.
    line = parseLine(line.name + "=" + std::string(value));
  } else if (const auto header = findSection(doc, section)) {
    // Append after the section's last non-comment line, so comments and blank lines that lead
    // into the next section stay with it.
    std::size_t insertAt = *header + 1;
    const std::size_t end = sectionEnd(doc, *header);
    for (std::size_t i = *header + 1; i < end; ++i) {
      const std::string_view text = trimBlanks(doc.lines[i].raw);
      if (!text.empty() && text.front() != ';') insertAt = i + 1;
    }
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                     parseLine(std::string(key) + "=" + std::string(value)));
  } else {
    doc.lines.push_back(parseLine("[" + std::string(section) + "]"));
    doc.lines.push_back(parseLine(std::string(key) + "=" + std::string(value)));
  }
  saveAtomically(path_, doc);
  document_ = std::make_shared<const Document>(std::move(doc));
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
  writeString(section, key, std::to_string(value));
}

}  // namespace kovo
