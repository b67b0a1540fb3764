#pragma once
// Payee files for tests and benchmarks: records of either layout built field by field (a length
// byte, the value and blanks to fill the room), and numbered payees in bulk.

#include <string>
#include <vector>

#include "payee_import/payee_record.h"

namespace kovo {

struct PayeeFields {
  std::string bankCode;  // cp949, each at most its room
  std::string account;
  std::string name;
  std::string residentNo;
};

// One record of `layout`.
std::string PayeeRecordBytes(const payee::RecordLayout& layout, const PayeeFields& fields);
// The records one after the other.
std::string PayeeFileBytes(const payee::RecordLayout& layout, const std::vector<PayeeFields>& rows);
// The records with NULs, not blanks, filling their rooms, then NULs up to `fileSize` bytes. With
// short values, such a file is well-formed in both layouts.
std::string NulFilledPayeeFile(const payee::RecordLayout& layout,
                               const std::vector<PayeeFields>& rows, std::size_t fileSize);

// Payee `number` (from 1) of a bulk file: bank "20", account "1000-" and the number in eight
// digits, name "수취인" and the number, a 13-digit resident number. All differ.
PayeeFields NumberedPayee(int number);
std::vector<PayeeFields> NumberedPayees(int count);

// Writes `bytes` to `path`, replacing the file.
void WriteBinaryFile(const std::string& path, const std::string& bytes);

}  // namespace kovo
