#pragma once
// What follows from each received message code: which handler takes it, which client users
// hear of it, and whether it is kept as a received-message file. One line per code; the
// handlers themselves are bound by name when the server starts (RecvDispatcher::SetHandler).

#include <span>
#include <string_view>

namespace kovo::dispatch {

// Who is told about a handled message.
enum class NoticeRule {
  kNone,
  kAll,            // every client user ("ALL")
  kOwner,          // the user the owner look-up finds (empty when no row)
  kOwnerWithUser,  // as kOwner, but only when that user id is not empty
};

// Whether a message is kept as a file (automatic send/receive mode only).
enum class SaveRule {
  kNever,
  kWhenHandled,  // when the handler returned true
};

struct DispatchRule {
  int code;                      // the 7-digit message code as a number
  std::string_view handler;      // the handler's name, by which it is bound
  NoticeRule notice;             // applied only when the handler returned true
  std::string_view ownerTable;   // kOwner*: the row answered, by SeqNo and SendDate, ...
  std::string_view ownerColumn;  // ... holds the user to tell in this column
  SaveRule save;
  bool armSendQueue = false;  // a handled message queued replies: apply the arming rule
};

// The common notice: no handler of its own; the dispatcher keeps its body in gbCommMsg.
inline constexpr int kCommonNoticeCode = 9000880;
inline constexpr std::string_view kCommonNoticeHandler = "CommonNotice";

std::span<const DispatchRule> DispatchTable();

// The line for `code`, or nullptr when the code is not one the server takes.
const DispatchRule* FindDispatchRule(int code);

}  // namespace kovo::dispatch
