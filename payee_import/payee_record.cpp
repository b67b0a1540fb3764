/*
 * Parses one payee record of a given layout into its four fields. A length byte that overruns its
 * room, or a field the record's bytes do not reach, is written into the record's fault instead of
 * stopping the read. Every readField call appends to the same PayeeRecord, so faults gather in
 * read order. The length out-parameter is what lets ReadPayeeRecord tell an empty account from a
 * cut one.
 */
#include "payee_import/payee_record.h"

#include <algorithm>

namespace kovo::payee {
namespace {

// Faults are joined with "; ", so a record cut early lists each field it lacks, in order.
void addFault(PayeeRecord& record, const std::string& reason) {
  if (!record.fault.empty()) record.fault += "; ";
  record.fault += reason;
}

// The field's used bytes; a length byte beyond the end of `bytes` reads as 0 (and is a fault).
std::string readField(std::string_view bytes, const FieldPlace& place, std::size_t* length,
                      PayeeRecord& record) {
  if (place.offset >= bytes.size()) {
    *length = 0;
    addFault(record, std::string("the file ends before the ") + place.name);
    return {};
  }
  *length = static_cast<unsigned char>(bytes[place.offset]);
  if (*length > place.room) {
    record.lengthsWithinRooms = false;
    addFault(record, std::string(place.name) + " length byte " + std::to_string(*length) +
                         " is larger than its room of " + std::to_string(place.room));
  }
  // Capping at the room keeps an oversized length byte from reading into the next field: in the
  // 51-byte layout an account length byte of 20 yields at most 15 bytes.
  const std::size_t used = std::min(*length, place.room);
  const std::size_t begin = place.offset + 1;
  // present is how many bytes after the length byte the record still holds. Example: a 10-byte cut
  // record, account at offset 3, length 8 gives begin 4, present 6, a fault and 6 bytes.
  const std::size_t present = bytes.size() > begin ? bytes.size() - begin : 0;
  if (used > present) addFault(record, std::string("the file ends inside the ") + place.name);
  return std::string(bytes.substr(std::min(begin, bytes.size()), std::min(used, present)));
}

}  // namespace

PayeeRecord ReadPayeeRecord(std::string_view bytes, const RecordLayout& layout) {
  // Bytes past the layout's size belong to the next record.
  bytes = bytes.substr(0, layout.size);
  PayeeRecord record;
  std::size_t length = 0;
  record.bankCode = readField(bytes, layout.bankCode, &length, record);
  record.account = readField(bytes, layout.account, &length, record);
  // A length byte the file does not hold is a cut record, not an empty account.
  record.accountEmpty = length == 0 && layout.account.offset < bytes.size();
  // length is overwritten from here on, so accountEmpty has to be taken before this call.
  record.name = readField(bytes, layout.name, &length, record);
  record.residentNo = readField(bytes, layout.residentNo, &length, record);
  return record;
}

std::string FieldText(std::string_view value) {
  // With no NUL, find gives npos and the whole value is kept.
  return std::string(value.substr(0, value.find('\0')));
}

std::string StripChar(std::string_view text, char ch) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (c != ch) result += c;
  }
  return result;
}

}  // namespace kovo::payee
