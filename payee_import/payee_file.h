#pragma once
// Reading a payee file: which record size it holds, and its records.
//
// The layout is the one under which the records are well-formed: every length byte within its
// room (PayeeRecord::lengthsWithinRooms). Read in the other layout, length bytes fall on account
// digits, name bytes and blanks, which exceed their rooms. Where both are well-formed (NULs in
// the rooms read as length bytes of 0), the one whose import, which ends at the first record
// with an empty account, leaves nothing but NULs and blanks after it: the one that reads all
// the data the file holds. Only where that does not decide either does the file's size tell,
// where that is a whole number of one record size only; otherwise (a size of both, or of
// neither) the content test: the first account, read as a 51-byte record holds it, without
// dashes and NULs, is a whole number other than 0 for 51-byte records. The size or the content alone misreads files: 19 51-byte records and 3 bytes of a
// 20th are 972 bytes, 18 54-byte records' worth, and 54-byte records may begin with a plain
// number; every payee would be read shifted.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "payee_import/payee_record.h"

namespace kovo::payee {

// Receives one cp949 log line.
using LogFunction = std::function<void(const std::string& line)>;

// The content test on the first bytes of a file: 1 (51-byte records) or 2 (54-byte records).
int ContentKind(std::string_view head);

struct PayeeFileContents {
  int kind = 0;  // 0: there was no file; else 1 or 2 (see above)
  // Every record of which the file holds at least one byte, at most kMaxRecords.
  std::vector<PayeeRecord> records;
};

// Reads the file at `path`. A missing file is created empty and gives kind 0. A file that cannot
// be read gives no records (and a log line). Records beyond kMaxRecords are left unread, with a
// log line.
PayeeFileContents ReadPayeeFile(const std::string& path, const LogFunction& log);

// The records of a file of `fileSize` bytes of which `bytes` were read: at most the first
// kMaxRecords records' worth (more are ignored, with a log line). Writes a log line when the
// size fits neither record size, when the size is overruled by the records' form or overrules
// the content test, and when the import's end chose the layout. `fileName` only names the file
// in log lines.
PayeeFileContents ReadPayeeBytes(std::string_view bytes, std::uintmax_t fileSize,
                                 const std::string& fileName, const LogFunction& log);

// The record as a line of the payee list: bank code, account, name and resident number, each
// without NULs, trimmed and padded with blanks on the right to 2, 15, 16 and 14 bytes (a longer
// value is not cut).
std::string DaesangLine(const PayeeRecord& record);

// `text` without leading and trailing blanks and control characters (bytes up to ' ').
std::string Trim(std::string_view text);

}  // namespace kovo::payee
