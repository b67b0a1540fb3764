#include "payee_import/daesang_statements.h"

namespace kovo::payee {

std::string InsertDaesangSql(const db::Connection& connection, const PayeeRecord& record) {
  return "insert into daesang(  Name, BankID, BankNo, ResidentNo)  values(" +
         connection.quote(record.name) + "," + connection.quote(record.bankCode) + "," +
         connection.quote(StripChar(record.account, '-')) + "," +
         connection.quote(record.residentNo) + ")";
}

}  // namespace kovo::payee
