/*
 * Holds the fixed table of received message codes and finds a code's row. Each row names its
 * handler, who is told, the owner look-up table and column, whether the message is saved, and
 * whether the send queue is armed.
 */
#include "server/dispatch/dispatch_table.h"

#include <iterator>

namespace kovo::dispatch {
namespace {

using enum NoticeRule;
using enum SaveRule;

// The owner column of every kOwner and kOwnerWithUser row except the two ProcRecvGIche rows, which
// read CFMID.
constexpr std::string_view kUserId = "UserId";

// clang-format off
constexpr DispatchRule kRules[] = {
    // transfer and result answers
    {110100,  "ProcRecvGIche",     kOwner,         "GICHE",          "CFMID", kWhenHandled},
    {111100,  "ProcRecvGIche",     kOwner,         "GICHE",          "CFMID", kWhenHandled},
    {112100,  "ProcRecvJIche_102", kOwner,         "CMSJICHE102",    kUserId, kWhenHandled},
    {113100,  "ProcRecvJIche_103", kOwner,         "CMSJICHE103",    kUserId, kWhenHandled},
    {610100,  "ProcRecv610100",    kOwner,         "ICHERESULT",     kUserId, kWhenHandled},
    {611100,  "ProcRecv611100",    kOwner,         "ICHERESULT_102", kUserId, kWhenHandled},
    {612100,  "ProcRecv612100",    kOwner,         "ICHERESULT_103", kUserId, kWhenHandled},
    // enquiry, SMS and count answers
    {310400,  "ProcRecv310400",    kOwnerWithUser, "VAS_Trsum",      kUserId, kWhenHandled},
    {610300,  "ProcRecv610300",    kOwner,         "AMT_SEARCH",     kUserId, kWhenHandled},
    {610600,  "ProcRecv610600",    kOwner,         "TA_NAME_SEARCH", kUserId, kWhenHandled},
    {610500,  "ProcRecv610500",    kNone,          "",               "",      kWhenHandled},
    {910900,  "ProcRecv910900",    kNone,          "",               "",      kNever},
    {9010990, "ProcRecv9010990",   kOwner,         "TCount_Search",  kUserId, kNever},
    {9919100, "ProcRecv9919100",   kAll,           "",               "",      kNever},
    // transaction totals, notices and answers to re-requests
    {710100,  "ProcRecv710100",    kOwner,         "TRSUM",          kUserId, kWhenHandled},
    {200300,  "ProcRecv200300",    kAll,           "",               "",      kWhenHandled},
    {210640,  "ProcRecv210640",    kAll,           "",               "",      kWhenHandled},
    {200900,  "ProcRecv200900",    kAll,           "",               "",      kWhenHandled},
    {210970,  "ProcRecv210970",    kAll,           "",               "",      kWhenHandled},
    {200400,  "ProcRecv200400",    kAll,           "",               "",      kWhenHandled},
    {210650,  "ProcRecv210650",    kAll,           "",               "",      kWhenHandled},
    {400100,  "ProcRecv400100",    kAll,           "",               "",      kWhenHandled},
    {410640,  "ProcRecv410640",    kAll,           "",               "",      kWhenHandled},
    // business open and close, virtual-account service
    {800100,  "ProcRecv800100",    kNone,          "",               "",      kWhenHandled},
    {800300,  "ProcRecv800300",    kNone,          "",               "",      kWhenHandled},
    {800800,  "ProcRecv800800",    kNone,          "",               "",      kNever},
    {810100,  "ProcRecv810100",    kNone,          "",               "",      kWhenHandled},
    {810300,  "ProcRecv810300",    kNone,          "",               "",      kWhenHandled},
    {811100,  "ProcRecv811100",    kNone,          "",               "",      kWhenHandled},
    {600900,  "ProcRecv600900",    kNone,          "",               "",      kNever},
    {610900,  "ProcRecv610900",    kNone,          "",               "",      kNever},
    {300300,  "ProcRecv300300",    kNone,          "",               "",      kNever},
    // Its file kind exists, so a handled request is kept like the other handled VAS messages.
    {300400,  "ProcRecv300400",    kNone,          "",               "",      kWhenHandled, true},
    // the common notice: always "handled", every user told
    {kCommonNoticeCode, kCommonNoticeHandler, kAll, "", "", kNever},
};
// clang-format on

}  // namespace

// Covers every row, with the common notice last. kNone and kAll rows leave ownerTable and
// ownerColumn empty, and only the 300400 row sets armSendQueue. kNever rows, such as 910900 and
// the common notice, are never kept as files; every other row is kept when its handler returns
// true.
std::span<const DispatchRule> DispatchTable() { return kRules; }

// Scans the rows linearly in table order. Each code appears once, so the first match is the only
// one, and a code not listed gives nullptr.
const DispatchRule* FindDispatchRule(int code) {
  for (const DispatchRule& rule : kRules) {
    if (rule.code == code) return &rule;
  }
  return nullptr;
}

}  // namespace kovo::dispatch
