#pragma once
// Many transfer rows at once, for the copy's memory test and its benchmark.

#include <string>

#include "platform/db.h"

namespace kovo::admin {

// Fills giche with `rows` transfer rows of full width, 5000 a day over the days up to
// 20240630 (all within 2024 for up to 900,000 rows), numbered from 1 each day; every value column
// holds text. One INSERT ... SELECT over the server's number sequence does it in seconds.
inline void FillTransferRows(db::Connection& connection, int rows) {
  connection.exec("TRUNCATE TABLE giche");
  connection.exec(
      "INSERT INTO giche (SendDate, SendTime, Service, SeqNo, SendID, RecvID, FirmID, BankID, "
      "USERID, SendFlag, ErrCode, Dummy, sr_flag, COMMON_DUMMY, up_gubuncode, ReceiveDate, "
      "ReceiveTime, CFMID, MoBankNo, PassWd, Boki, Gubun, Price, Sign, Remain, TRANS_BankID, "
      "BankNo, Fee, CmsCode, Name, TaProcNo, TaErrFee, TaErrPrice, TaErrMoney) "
      "SELECT DATE_FORMAT(DATE_SUB('2024-06-30', INTERVAL seq DIV 5000 DAY), '%Y%m%d'), "
      "'093000', 'QX2', seq MOD 5000 + 1, 'KOVO000001', 'BANK000020', 'FIRM0001', '20', "
      "'USER01', '1', '0000', REPEAT('d', 36), '4', REPEAT(' ', 31), '0100100', '20240630', "
      "'101500', 'USER01', '100200300400', '1234', '000000', '20', '0000000010000', '+', "
      "'0000001234567', '20', '500600700800', '000000500', 'CMS0001', 'PAYEE NAME', '000001', "
      "'00000', '00000000', '000000000' FROM seq_0_to_" +
      std::to_string(rows - 1));
}

}  // namespace kovo::admin
