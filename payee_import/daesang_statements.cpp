/*
 * Builds the payee INSERT by concatenation, passing every field through connection.quote so each
 * value sits inside its own literal. The account has its dashes removed before quoting.
 */
#include "payee_import/daesang_statements.h"

namespace kovo::payee {

std::string InsertDaesangSql(const db::Connection& connection, const PayeeRecord& record) {
  return "insert into daesang(  Name, BankID, BankNo, ResidentNo)  values(" +
         connection.quote(FieldText(record.name)) + "," +
         connection.quote(FieldText(record.bankCode)) + "," +
         connection.quote(StripChar(FieldText(record.account), '-')) + "," +
         connection.quote(FieldText(record.residentNo)) + ")";
}

}  // namespace kovo::payee
