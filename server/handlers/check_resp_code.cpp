/*
 * Decides whether a transfer result answer is final from its bank code, response code and process
 * result, after logging both codes; banks 21 and 20 have rules of their own.
 */
#include "server/handlers/check_resp_code.h"

#include "server/protocol/whole_number.h"

namespace kovo::handlers {

bool CheckRespCode(Log& log, std::string_view bankId, std::string_view headCd,
                   std::string& procCd) {
  log.AddLog("HeadCd : " + std::string(headCd) + "   ProcCd : " + procCd);
  const std::int64_t bank = protocol::WholeNumberOr(bankId, 0);

  if (bank == 21) {
    if (headCd == "0000") return true;
    if (headCd.empty()) return false;
    procCd = std::string(headCd);
    return true;
  }

  if (headCd == "0000" && procCd == "0000") return true;
  // With response "0000", only a process result of four blanks is refused, except for bank 20.
  if (headCd == "0000" && procCd != "0000" && procCd != "    ") return true;
  if (headCd == "0100") return true;
  if (bank == 20 && !headCd.empty()) return true;
  return false;
}

}  // namespace kovo::handlers
