#include "payee_import/payee_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "platform/text.h"

namespace kovo::payee {
namespace {

// The whole text as a signed 64-bit number after leading blanks; nullopt when it is not one.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (magnitude > limit) return std::nullopt;
  }
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

const char* recordsText(int kind) { return kind == 1 ? "51-byte records" : "54-byte records"; }

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

int ContentKind(std::string_view head) {
  const PayeeRecord first = ReadPayeeRecord(head, kRecord51);
  const std::string digits = StripChar(StripChar(first.account, '-'), '\0');
  return wholeNumber(digits).value_or(0) != 0 ? 1 : 2;
}

int ChooseKind(std::string_view head, std::uintmax_t fileSize, const std::string& fileName,
               const LogFunction& log) {
  const int byContent = ContentKind(head);
  const bool fits51 = fileSize % kRecord51.size == 0;
  const bool fits54 = fileSize % kRecord54.size == 0;
  const std::string file =
      "payee file " + text::toCp949(fileName) + " is " + std::to_string(fileSize) + " bytes, ";
  if (fits51 == fits54) {
    if (!fits51) {
      log(file + "not a whole number of 51- or 54-byte records; read as " + recordsText(byContent) +
          " by its first account");
    }
    return byContent;
  }
  const int bySize = fits51 ? 1 : 2;
  if (bySize != byContent) {
    log(file + "a whole number of " + recordsText(bySize) + " only; read as " +
        recordsText(bySize) + ", not as its first account suggests");
  }
  return bySize;
}

PayeeFileContents ReadPayeeFile(const std::string& path, const LogFunction& log) {
  namespace fs = std::filesystem;
  PayeeFileContents contents;
  std::error_code error;
  if (!fs::exists(path, error)) {
    std::ofstream(path, std::ios::binary);
    return contents;
  }
  const std::string file = text::toCp949(path);
  const std::uintmax_t size = fs::file_size(path, error);
  std::ifstream input(path, std::ios::binary);
  std::string bytes;
  if (!error && input) {
    bytes.resize(
        static_cast<std::size_t>(std::min<std::uintmax_t>(size, kMaxRecords * kRecord54.size)));
    input.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(input.gcount()));
  }
  if (error || !input) {
    const std::string reason = error ? error.message() : std::strerror(errno);
    log("payee file " + file + " cannot be read: " + reason);
    contents.kind = ContentKind({});
    return contents;
  }

  return ReadPayeeBytes(bytes, size, path, log);
}

PayeeFileContents ReadPayeeBytes(std::string_view bytes, std::uintmax_t fileSize,
                                 const std::string& fileName, const LogFunction& log) {
  PayeeFileContents contents;
  contents.kind = ChooseKind(bytes, fileSize, fileName, log);
  const RecordLayout& layout = contents.kind == 1 ? kRecord51 : kRecord54;
  const std::size_t limit = kMaxRecords * layout.size;
  if (fileSize > limit) {
    log("payee file " + text::toCp949(fileName) + ": only the first " +
        std::to_string(kMaxRecords) + " records are read; " + std::to_string(fileSize - limit) +
        " bytes after them are ignored");
  }
  const std::string_view read = bytes.substr(0, limit);
  for (std::size_t offset = 0; offset < read.size(); offset += layout.size) {
    contents.records.push_back(ReadPayeeRecord(read.substr(offset, layout.size), layout));
  }
  return contents;
}

std::string Trim(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string DaesangLine(const PayeeRecord& record) {
  const auto column = [](const std::string& value, std::size_t width) {
    return padRight(Trim(StripChar(value, '\0')), width);
  };
  return column(record.bankCode, 2) + column(record.account, 15) + column(record.name, 16) +
         column(record.residentNo, 14);
}

}  // namespace kovo::payee
