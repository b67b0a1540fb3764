#include "server/banks/virtual_account_totals.h"

namespace kovo::banks {

// The prices are text: summed as they are, they would be added as floating point, which loses
// units once a day's sum passes 2^53. Cast to decimals, they are summed exactly.
std::string VirtualAccountTotalsStatement(const db::Connection& connection, std::string_view firmId,
                                          std::string_view date) {
  const std::string firm = connection.escape(firmId);
  const std::string day = connection.escape(date);
  return "select 'ich' as gubunflag,sum(cast(price as decimal(30,0))) as sumprice, firmid, "
         "count(*) as gun from deposit where firmid = '" +
         firm + "' " + "  and (gubun in ('11', '12')) and indate = '" + day + "' " +
         "group by firmid " + "union all " +
         "select 'cnl' as gubunflag,sum(cast(price as decimal(30,0))) as sumprice, firmid, "
         "count(*) as gun from deposit " +
         "where firmid = '" + firm + "' " + "  and (gubun in ('13', '14')) and indate = '" + day +
         "' " + "group by firmid ";
}

VirtualAccountTotals ReadVirtualAccountTotals(db::Result& rows) {
  VirtualAccountTotals totals;
  while (rows.next()) {
    const std::string flag = rows.value("gubunflag");
    if (flag == "ich") {
      totals.depositCount = rows.value("gun");
      totals.depositSum = rows.value("sumprice");
      totals.any = true;
    } else if (flag == "cnl") {
      totals.cancelCount = rows.value("gun");
      totals.cancelSum = rows.value("sumprice");
      totals.any = true;
    }
  }
  return totals;
}

}  // namespace kovo::banks
