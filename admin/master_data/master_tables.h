#pragma once
// The six master-data windows, each described once as a RecordTable.

#include "admin/master_data/record_table.h"

namespace kovo::admin {

enum class MasterTable {
  kPayees,         // Tkv_Daesang_frm, table daesang
  kBankCodes,      // Tfrm_BankCode, table allbank
  kFailureCodes,   // TFrm_ErrCode, table error
  kUsers,          // Tfrm_UserCfg, table users
  kTradingBanks,   // Tfrm_TradeBank, table bank
  kSecurityCards,  // TFrm_SecuCard, table secucard
};

const RecordTable& MasterTableDescription(MasterTable table);

}  // namespace kovo::admin
