// The payee import tool on a payee file of any bytes: the record size chosen, every record read
// within its fields' rooms and the file's end, the list line of each, and the INSERT each becomes
// with every value whole in its own literal.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/sql_literals.h"
#include "payee_import/daesang_statements.h"
#include "payee_import/payee_file.h"
#include "payee_import/payee_record.h"
#include "platform/db.h"

namespace kovo::fuzz {
namespace {

void CheckRecord(const payee::PayeeRecord& record, const payee::RecordLayout& layout) {
  Check(record.bankCode.size() <= layout.bankCode.room &&
            record.account.size() <= layout.account.room &&
            record.name.size() <= layout.name.room &&
            record.residentNo.size() <= layout.residentNo.room,
        "a field holds more than its room", record.name);
  Check(!record.accountEmpty || record.account.empty(), "an empty account holds bytes",
        record.account);

  static const db::Connection connection;  // escapes as the tool's does, never connected
  const std::string sql = payee::InsertDaesangSql(connection, record);
  const std::string skeleton =
      CheckLiterals(sql, {payee::FieldText(record.name), payee::FieldText(record.bankCode),
                          payee::StripChar(payee::FieldText(record.account), '-'),
                          payee::FieldText(record.residentNo)});
  Check(skeleton == "insert into daesang(  Name, BankID, BankNo, ResidentNo)  values(?,?,?,?)",
        "the INSERT is not the one meant", sql);
  payee::DaesangLine(record);
}

}  // namespace
}  // namespace kovo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo;
  using namespace kovo::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const payee::PayeeFileContents contents =
      payee::ReadPayeeBytes(bytes, size, "fuzz.dat", [](const std::string&) {});
  Check(contents.kind == 1 || contents.kind == 2, "no record size was chosen");
  const payee::RecordLayout& layout = contents.kind == 1 ? payee::kRecord51 : payee::kRecord54;
  const std::size_t read = std::min(size, payee::kMaxRecords * layout.size);
  Check(contents.records.size() == (read + layout.size - 1) / layout.size,
        "records were lost or made up");
  for (const payee::PayeeRecord& record : contents.records) CheckRecord(record, layout);
  return 0;
}
