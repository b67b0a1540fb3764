#pragma once
// The statements of the import tool on the payee table.

#include <string>

#include "payee_import/payee_record.h"
#include "platform/db.h"

namespace kovo::payee {

// The table view's SELECT.
inline constexpr char kSelectDaesang[] = "select * from daesang order by name";

// The INSERT of one payee: name, bank code, the account without dashes and the resident number,
// each its text up to a NUL (FieldText), escaped for `connection` (which must be open) and
// otherwise unchanged.
std::string InsertDaesangSql(const db::Connection& connection, const PayeeRecord& record);

}  // namespace kovo::payee
