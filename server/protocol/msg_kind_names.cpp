/*
 * Looks up a message code's display name in a fixed table that is built on first use. A code with
 * no name is logged through a writer that can be replaced at any time. The writer is guarded by a
 * mutex, copied out under the lock, and called only after the lock is released.
 */
#include "server/protocol/msg_kind_names.h"

#include <map>
#include <mutex>

#include "platform/text.h"

namespace kovo::protocol {
namespace {

// The table is a function-local static, so it is built once on the first call, and the language
// makes that initialization thread-safe. Its keys are the seven-digit codes read as numbers, so
// 0100100 is stored as 100100.
const std::map<int, std::string>& Names() {
  // Byte-exact names, blanks and the final "." of 9010990 included; 0112100/0113100 share the
  // names of their requests.
  static const std::map<int, std::string> names = {
      {100100, "당행이체전문"_cp949},
      {101100, "타행이체전문"_cp949},
      {102100, "주류수납이체"_cp949},
      {103100, "주류지급이체"_cp949},
      {110100, "당행이체요구응답전문"_cp949},
      {111100, "타행이체요구응답전문"_cp949},
      {112100, "주류수납이체"_cp949},
      {113100, "주류지급이체"_cp949},
      {200300, "예금거래명세통지"_cp949},
      {200400, "보관어음통지"_cp949},
      {200640, "예금거래명세 결번요구전문"_cp949},
      {200650, "보관어음결번 요구"_cp949},
      {200900, "조흥가상계좌통지"_cp949},
      {200970, "조흥은행가상계좌통지결번요구"_cp949},
      {210300, "예금거래명세통지 응답전문"_cp949},
      {210400, "보관어음통지 응답전문"_cp949},
      {210640, "예금거래명세결번요구 응답전문"_cp949},
      {210650, "보관어음결번요구 응답전문"_cp949},
      {210970, "조흥가상계좌통지결번요구 응답전문"_cp949},
      {300300, "가상계좌 수취인조회 전문"_cp949},
      {310300, "수취인조회 응답전문"_cp949},
      {310400, "가상계좌 거래집계 요구 응답전문"_cp949},
      {400100, "타행이체불능통지"_cp949},
      {400640, "타행이체결번요구전문"_cp949},
      {410100, "타행이체불능통지 응답전문"_cp949},
      {410640, "타행이체불능결번요구 응답전문"_cp949},
      {600100, "일반이체처리결과조회"_cp949},
      {600300, "잔액조회"_cp949},
      {600500, "타행 장애상황 조회 전문"_cp949},
      {600600, "타행계좌 성명조회"_cp949},
      {601100, "주류수납이체처리결과조회"_cp949},
      {602100, "주류지급이체처리결과조회"_cp949},
      {610100, "일반이체처리결과조회응답전문"_cp949},
      {610300, "잔액조회 응답전문"_cp949},
      {610500, "타행장애상황조회"_cp949},
      {610600, "타행계좌 성명조회"_cp949},
      {611100, "주류수납이체처리결과조회응답전문"_cp949},
      {612100, "주류지급이체처리결과조회응답전문"_cp949},
      {700100, "거래집계요구전문"_cp949},
      {710100, "거래집계요구응답전문"_cp949},
      {800100, "업무개시전문"_cp949},
      {800300, "업무종료전문"_cp949},
      {800800, "시스템체크전문"_cp949},
      {801100, "가상계좌 재개시 전문"_cp949},
      {810100, "업무개시응답전문"_cp949},
      {810300, "업무종료응답전문"_cp949},
      {9000990, "통지건수조회 전문"_cp949},
      {9010990, "통지건수조회응답전문."_cp949},
  };
  return names;
}

std::mutex writerMutex;
// This stays empty until SetMsgKindNameLogWriter runs, and until then unnamed codes are dropped
// without any line being written.
DailyLogWriter installedWriter;

}  // namespace

void SetMsgKindNameLogWriter(DailyLogWriter writer) {
  std::lock_guard<std::mutex> lock(writerMutex);
  installedWriter = std::move(writer);
}

std::string MsgKindName(int code, std::string_view codeText) {
  const auto& names = Names();
  if (const auto found = names.find(code); found != names.end()) return found->second;

  // The writer is copied so that it runs outside the lock. Because the mutex is not recursive, a
  // writer that installed another writer would otherwise deadlock, and a slow writer would block
  // other callers.
  DailyLogWriter writer;
  {
    std::lock_guard<std::mutex> lock(writerMutex);
    writer = installedWriter;
  }
  // codeText is appended exactly as given, so the log shows the field's bytes rather than the
  // number parsed from them.
  if (writer) writer("클라이언트 소켓 connect 내 전문구분코드 오류 "_cp949 + std::string(codeText));
  return std::string();
}

}  // namespace kovo::protocol
