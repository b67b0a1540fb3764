/*
 * Refills the giche table for benchmarks with one statement and gives today's date in the form the
 * rows and the server use.
 */
#include "bench/support/giche_rows.h"

#include <ctime>

namespace kovo::bench {

void FillGicheRows(db::Connection& connection, const GicheFill& fill) {
  // Truncating first makes each fill replace the table, so row counts and SeqNo values start again
  // at 1.
  connection.exec("TRUNCATE TABLE giche");
  // "홍길동" in cp949.
  const std::string korean = "X'C8ABB1E6B5BF'";
  // seq_1_to_N is MariaDB's sequence table, so seq runs 1..rows. Price is seq * 100 padded to 13
  // digits: seq 7 gives 0000000000700. Even rows get a Dummy of 36 'd's and the cp949 name
  // followed by seq; odd rows get NULL Dummy and "PAYEE n".
  connection.exec(
      "INSERT INTO giche (SendDate, SendTime, Service, SeqNo, SendID, RecvID, FirmID, BankID, "
      "USERID, SendFlag, Dummy, sr_flag, COMMON_DUMMY, up_gubuncode, CFMID, MoBankNo, PassWd, "
      "Boki, Gubun, Price, TRANS_BankID, BankNo, Fee, CmsCode, Name, TaProcNo, TaErrFee, "
      "TaErrPrice, TaErrMoney) SELECT " +
      connection.quote(fill.sendDate) +
      ", '093000', 'QX2', seq, 'KOVO000001', 'BANK000020', 'FIRM0001', '20', 'USER01', '1', "
      "IF(seq MOD 2 = 0, REPEAT('d', 36), NULL), " +
      connection.quote(fill.srFlag) + ", REPEAT(' ', 31), '0100100', " +
      connection.quote(fill.cfmid) +
      ", '100200300400', '1234', '000000', '20', LPAD(seq * 100, 13, '0'), '20', "
      "'500600700800', '500', 'CMS0001', IF(seq MOD 2 = 0, CONCAT(" +
      korean + ", seq), CONCAT('PAYEE ', seq)), '', '', '', '' FROM seq_1_to_" +
      std::to_string(fill.rows));
}

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  // Local time, not UTC; eight digits and the terminator fit in 16 bytes.
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

}  // namespace kovo::bench
