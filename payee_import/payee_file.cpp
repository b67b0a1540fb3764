#include "payee_import/payee_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <utility>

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

// The records of `bytes` in `layout`: every record of which they hold at least one byte, at
// most kMaxRecords.
std::vector<PayeeRecord> readRecords(std::string_view bytes, const RecordLayout& layout) {
  const std::string_view read = bytes.substr(0, kMaxRecords * layout.size);
  std::vector<PayeeRecord> records;
  records.reserve((read.size() + layout.size - 1) / layout.size);
  for (std::size_t offset = 0; offset < read.size(); offset += layout.size) {
    records.push_back(ReadPayeeRecord(read.substr(offset, layout.size), layout));
  }
  return records;
}

bool wellFormed(const std::vector<PayeeRecord>& records) {
  return std::all_of(records.begin(), records.end(),
                     [](const PayeeRecord& record) { return record.lengthsWithinRooms; });
}

// Whether the import of `records`, `bytes` read in `layout`, reads all the data they hold: after
// its stop, the first record whose account is empty, nothing but NULs and blanks.
bool readsAllData(std::string_view bytes, const std::vector<PayeeRecord>& records,
                  const RecordLayout& layout) {
  const auto stop = std::find_if(records.begin(), records.end(),
                                 [](const PayeeRecord& record) { return record.accountEmpty; });
  const std::size_t left =
      std::min(bytes.size(), static_cast<std::size_t>(stop - records.begin()) * layout.size);
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(left), bytes.end(),
                     [](char c) { return c == '\0' || c == ' '; });
}

// The layout the records choose, and why; kind 0 when they do not.
struct RecordsChoice {
  int kind = 0;
  const char* reason = "";
  bool alwaysLogged = false;  // a choice the size and the first account cannot explain
};

RecordsChoice chooseByRecords(std::string_view bytes, const std::vector<PayeeRecord>& as51,
                              const std::vector<PayeeRecord>& as54) {
  const bool wellFormed51 = wellFormed(as51);
  if (wellFormed51 != wellFormed(as54)) {
    return {wellFormed51 ? 1 : 2, ", the only layout whose length bytes are within their rooms"};
  }
  if (!wellFormed51) return {};
  // Both are well-formed: NULs in the rooms read as length bytes of 0. Read in the wrong
  // layout, such a file meets an empty account early, with payees after it.
  const bool all51 = readsAllData(bytes, as51, kRecord51);
  if (all51 == readsAllData(bytes, as54, kRecord54)) return {};
  return {all51 ? 1 : 2,
          ", the only layout whose import, ending at the first empty account, leaves nothing but "
          "NULs and blanks after it",
          true};
}

// 1 or 2 for a file of `fileSize` bytes that starts with `head` (see the header), unless its
// records choose.
int chooseKind(const RecordsChoice& byRecords, std::string_view head, std::uintmax_t fileSize,
               const std::string& fileName, const LogFunction& log) {
  const int byContent = ContentKind(head);
  const bool fits51 = fileSize % kRecord51.size == 0;
  const bool fits54 = fileSize % kRecord54.size == 0;
  int kind = 0;
  std::string why;  // the log line's size and choice; empty: nothing to log
  if (fits51 == fits54) {
    kind = byRecords.kind != 0 ? byRecords.kind : byContent;
    if (!fits51) {
      why = std::string("not a whole number of 51- or 54-byte records; read as ") +
            recordsText(kind) + (byRecords.kind != 0 ? byRecords.reason : " by its first account");
    } else if (byRecords.alwaysLogged) {
      why = std::string("a whole number of both 51- and 54-byte records; read as ") +
            recordsText(kind) + byRecords.reason;
    }
  } else {
    const int bySize = fits51 ? 1 : 2;
    kind = byRecords.kind != 0 ? byRecords.kind : bySize;
    const std::string only = std::string("a whole number of ") + recordsText(bySize) +
                             " only; read as " + recordsText(kind);
    if (kind != bySize || byRecords.alwaysLogged) {
      why = only + byRecords.reason;
    } else if (kind != byContent) {
      why = only + ", not as its first account suggests";
    }
  }
  if (!why.empty()) {
    log("payee file " + text::toCp949(fileName) + " is " + std::to_string(fileSize) + " bytes, " +
        why);
  }
  return kind;
}

}  // namespace

int ContentKind(std::string_view head) {
  const PayeeRecord first = ReadPayeeRecord(head, kRecord51);
  const std::string digits = StripChar(StripChar(first.account, '-'), '\0');
  return wholeNumber(digits).value_or(0) != 0 ? 1 : 2;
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
  std::vector<PayeeRecord> as51 = readRecords(bytes, kRecord51);
  std::vector<PayeeRecord> as54 = readRecords(bytes, kRecord54);

  PayeeFileContents contents;
  contents.kind = chooseKind(chooseByRecords(bytes, as51, as54), bytes, fileSize, fileName, log);
  const RecordLayout& layout = contents.kind == 1 ? kRecord51 : kRecord54;
  const std::size_t limit = kMaxRecords * layout.size;
  if (fileSize > limit) {
    log("payee file " + text::toCp949(fileName) + ": only the first " +
        std::to_string(kMaxRecords) + " records are read; " + std::to_string(fileSize - limit) +
        " bytes after them are ignored");
  }
  contents.records = std::move(contents.kind == 1 ? as51 : as54);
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
