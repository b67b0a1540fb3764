#pragma once
// One record of a payee file. A record is four fields one after the other, each a length byte
// (how many of the following bytes are used, cp949) and a fixed room; bytes beyond the length are
// ignored. Two record sizes exist, 51 and 54 bytes, which differ only in the account's room.

#include <cstddef>
#include <string>
#include <string_view>

namespace kovo::payee {

struct FieldPlace {
  std::size_t offset;  // of the length byte within the record
  std::size_t room;    // bytes after the length byte
  const char* name;    // for log lines
};

struct RecordLayout {
  int kind;  // what LoadDaesangFile answers for it: 1 or 2
  std::size_t size;
  FieldPlace bankCode, account, name, residentNo;
};

inline constexpr RecordLayout kRecord51{
    1, 51, {0, 2, "bank code"}, {3, 15, "account"}, {19, 16, "name"}, {36, 14, "resident number"}};
inline constexpr RecordLayout kRecord54{
    2, 54, {0, 2, "bank code"}, {3, 18, "account"}, {22, 16, "name"}, {39, 14, "resident number"}};

// At most this many records of a file are read; the rest is ignored.
inline constexpr std::size_t kMaxRecords = 9999;

// A record as read. Each value holds the bytes its length byte counts, never more than the
// field's room and never beyond the end of the file.
struct PayeeRecord {
  std::string bankCode;
  std::string account;  // as written, dashes included
  std::string name;
  std::string residentNo;
  bool accountEmpty = true;  // its length byte is 0 (one beyond the end of the file is a fault)
  // Why the record cannot be saved (a length byte larger than its room, or a length byte or a
  // used byte beyond the end of the file); empty when it can.
  std::string fault;
  // Every length byte the record holds is within its room; a record cut by the end of the file
  // is judged by the length bytes it holds. Read in the wrong layout, records seldom are.
  bool lengthsWithinRooms = true;
};

// Reads one record from `bytes`, the part of the record that the file holds: all of it, or
// fewer bytes for a record that the end of the file cuts off.
PayeeRecord ReadPayeeRecord(std::string_view bytes, const RecordLayout& layout);

// `text` without any occurrence of `ch`.
std::string StripChar(std::string_view text, char ch);

// The text of a field's value: its bytes up to the first NUL, which ends it. The grid shows it
// and the INSERT stores it, so what the operator sees is what the table holds.
std::string FieldText(std::string_view value);

}  // namespace kovo::payee
