#include "server/dispatch/dispatch_table.h"

#include <iterator>

namespace kovo::dispatch {
namespace {

using enum NoticeRule;
using enum SaveRule;

constexpr std::string_view kUserId = "UserId";

// clang-format off
constexpr DispatchRule kRules[] = {
    // transfer and result answers
    {110100,  "ProcRecvGIche",     kOwner, "SELECT CFMID FROM GICHE WHERE SeqNo = ", "CFMID", kWhenHandled},
    {111100,  "ProcRecvGIche",     kOwner, "SELECT CFMID FROM GICHE WHERE SeqNo = ", "CFMID", kWhenHandled},
    {112100,  "ProcRecvJIche_102", kOwner, "SELECT UserId FROM CMSJICHE102 WHERE SeqNo = ", kUserId, kWhenHandled},
    {113100,  "ProcRecvJIche_103", kOwner, "SELECT UserId FROM CMSJICHE103 WHERE SeqNo = ", kUserId, kWhenHandled},
    {610100,  "ProcRecv610100",    kOwner, "SELECT UserId FROM ICHERESULT WHERE SeqNo = ", kUserId, kWhenHandled},
    {611100,  "ProcRecv611100",    kOwner, "SELECT UserId FROM ICHERESULT_102 WHERE SeqNo = ", kUserId, kWhenHandled},
    {612100,  "ProcRecv612100",    kOwner, "SELECT UserId FROM ICHERESULT_103 WHERE SeqNo = ", kUserId, kWhenHandled},
    // enquiry, SMS and count answers
    {310400,  "ProcRecv310400",    kOwnerWithUser, "SELECT UserId FROM VAS_Trsum WHERE SeqNo = ", kUserId, kWhenHandled},
    {610300,  "ProcRecv610300",    kOwner, "SELECT UserId FROM AMT_SEARCH WHERE SeqNo = ", kUserId, kWhenHandled},
    {610600,  "ProcRecv610600",    kOwner, "SELECT UserId FROM TA_NAME_SEARCH WHERE SeqNo = ", kUserId, kWhenHandled},
    {610500,  "ProcRecv610500",    kNone,  "", "", kWhenHandled},
    {910900,  "ProcRecv910900",    kNone,  "", "", kNever},
    {9010990, "ProcRecv9010990",   kOwner, "SELECT UserId From TCount_Search Where SeqNo = ", kUserId, kNever},
    {9919100, "ProcRecv9919100",   kAll,   "", "", kNever},
    // transaction totals, notices and answers to re-requests
    {710100,  "ProcRecv710100",    kOwner, "SELECT UserId FROM TRSUM WHERE SeqNo = ", kUserId, kWhenHandled},
    {200300,  "ProcRecv200300",    kAll,   "", "", kWhenHandled},
    {210640,  "ProcRecv210640",    kAll,   "", "", kWhenHandled},
    {200900,  "ProcRecv200900",    kAll,   "", "", kWhenHandled},
    {210970,  "ProcRecv210970",    kAll,   "", "", kWhenHandled},
    {200400,  "ProcRecv200400",    kAll,   "", "", kWhenHandled},
    {210650,  "ProcRecv210650",    kAll,   "", "", kWhenHandled},
    {400100,  "ProcRecv400100",    kAll,   "", "", kWhenHandled},
    {410640,  "ProcRecv410640",    kAll,   "", "", kWhenHandled},
    // business open and close, virtual-account service
    {800100,  "ProcRecv800100",    kNone,  "", "", kWhenHandled},
    {800300,  "ProcRecv800300",    kNone,  "", "", kWhenHandled},
    {800800,  "ProcRecv800800",    kNone,  "", "", kNever},
    {810100,  "ProcRecv810100",    kNone,  "", "", kWhenHandled},
    {810300,  "ProcRecv810300",    kNone,  "", "", kWhenHandled},
    {811100,  "ProcRecv811100",    kNone,  "", "", kWhenHandled},
    {600900,  "ProcRecv600900",    kNone,  "", "", kNever},
    {610900,  "ProcRecv610900",    kNone,  "", "", kNever},
    {300300,  "ProcRecv300300",    kNone,  "", "", kNever},
    // Its file kind exists, so a handled request is kept like the other handled VAS messages.
    {300400,  "ProcRecv300400",    kNone,  "", "", kWhenHandled, true},
    // the common notice: always "handled", every user told
    {kCommonNoticeCode, kCommonNoticeHandler, kAll, "", "", kNever},
};
// clang-format on

}  // namespace

std::span<const DispatchRule> DispatchTable() { return kRules; }

const DispatchRule* FindDispatchRule(int code) {
  for (const DispatchRule& rule : kRules) {
    if (rule.code == code) return &rule;
  }
  return nullptr;
}

}  // namespace kovo::dispatch
