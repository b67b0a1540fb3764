#include "server/app/payee_migration.h"

#include <string>

namespace kovo::app {

std::size_t MigratePayees(database::ServerDatabase& database) {
  db::Connection& Mydb1 = database.Mydb1();
  db::Result MyQry = Mydb1.query("SELECT * FROM daesang_old");
  std::size_t copied = 0;
  while (MyQry.next()) {
    // No column list: daesang's column order is fixed (name, account, bank, resident number).
    database.ExecUpdateSql("INSERT INTO daesang VALUES( " + Mydb1.quote(MyQry.value("NAME")) +
                           ", " + Mydb1.quote(MyQry.value("BankNo")) + ", " +
                           Mydb1.quote(MyQry.value("BankId")) + ", " +
                           Mydb1.quote(MyQry.value("ReSiDentNo")) + ", '','','' )");
    ++copied;
  }
  return copied;
}

}  // namespace kovo::app
