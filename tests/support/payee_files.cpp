/*
 * Builds the bytes of payee files for tests. Each field becomes one length byte, then the value,
 * then fill up to the field's room. A record is the four fields in a fixed order, so its size is
 * four plus the rooms of the layout. A file is records end to end, either blank-filled or
 * NUL-filled and padded to a size. Numbered payees give distinct rows in bulk.
 */
#include "tests/support/payee_files.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/text.h"

namespace kovo {
namespace {

// Example: value "20" in room 3 with blank fill gives the byte 2, then "20", then one blank, four
// bytes in all. A value longer than its room throws rather than being cut.
std::string field(const std::string& value, std::size_t room, char fill) {
  if (value.size() > room) throw std::invalid_argument("payee field longer than its room");
  return std::string(1, static_cast<char>(value.size())) + value +
         std::string(room - value.size(), fill);
}

std::string recordBytes(const payee::RecordLayout& layout, const PayeeFields& fields, char fill) {
  return field(fields.bankCode, layout.bankCode.room, fill) +
         field(fields.account, layout.account.room, fill) +
         field(fields.name, layout.name.room, fill) +
         field(fields.residentNo, layout.residentNo.room, fill);
}

}  // namespace

std::string PayeeRecordBytes(const payee::RecordLayout& layout, const PayeeFields& fields) {
  return recordBytes(layout, fields, ' ');
}

std::string PayeeFileBytes(const payee::RecordLayout& layout,
                           const std::vector<PayeeFields>& rows) {
  std::string bytes;
  for (const PayeeFields& row : rows) bytes += PayeeRecordBytes(layout, row);
  return bytes;
}

std::string NulFilledPayeeFile(const payee::RecordLayout& layout,
                               const std::vector<PayeeFields>& rows, std::size_t fileSize) {
  std::string bytes;
  for (const PayeeFields& row : rows) bytes += recordBytes(layout, row, '\0');
  // A file already at or past `fileSize` is left as it is.
  if (bytes.size() < fileSize) bytes.append(fileSize - bytes.size(), '\0');
  return bytes;
}

PayeeFields NumberedPayee(int number) {
  char digits[16];
  // Number 7 gives "00000007", so the account is "1000-00000007" and the resident number
  // "9000000000007", 13 characters.
  std::snprintf(digits, sizeof digits, "%08d", number);
  return {"20", std::string("1000-") + digits, "수취인"_cp949 + std::to_string(number),
          std::string("90000") + digits};
}

std::vector<PayeeFields> NumberedPayees(int count) {
  std::vector<PayeeFields> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int number = 1; number <= count; ++number) rows.push_back(NumberedPayee(number));
  return rows;
}

void WriteBinaryFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The check comes after the write, so a file that could not be opened also throws.
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace kovo
