/*
 * Binds the handler names of the dispatch table to members of five handler objects, one Install
 * function per object, each pairing a name with a member through BindHandler. A code reaches its
 * member only when the string given here equals its row's handler name. Together the five
 * functions bind every name in the table except CommonNotice, which has no handler of its own.
 */
#include "server/dispatch/install_handlers.h"

#include "server/dispatch/recv_dispatcher.h"
#include "server/handlers/business_day_handlers.h"
#include "server/handlers/enquiry_answer_handlers.h"
#include "server/handlers/message_handler.h"
#include "server/handlers/notice_handlers.h"
#include "server/handlers/rerequest_answer_handlers.h"
#include "server/handlers/transfer_answer_handlers.h"

namespace kovo::dispatch {

void InstallTransferAnswerHandlers(RecvDispatcher& dispatcher,
                                   handlers::TransferAnswerHandlers& handlers) {
  using handlers::BindHandler;
  using handlers::TransferAnswerHandlers;
  // ProcRecvGIche is the handler of both 110100 and 111100, so this one binding serves two codes.
  dispatcher.SetHandler("ProcRecvGIche",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecvGIche));
  dispatcher.SetHandler("ProcRecvJIche_102",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecvJIche_102));
  dispatcher.SetHandler("ProcRecvJIche_103",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecvJIche_103));
  // The result answers 610100, 611100 and 612100 each have their own member and find their owner
  // in their own result table.
  dispatcher.SetHandler("ProcRecv610100",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecv610100));
  dispatcher.SetHandler("ProcRecv611100",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecv611100));
  dispatcher.SetHandler("ProcRecv612100",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecv612100));
}

// Of these seven, ProcRecv910900, ProcRecv9010990 and ProcRecv9919100 have kNever rows, so their
// messages are never saved as files; the rest are saved when handled.
void InstallEnquiryAnswerHandlers(RecvDispatcher& dispatcher,
                                  handlers::EnquiryAnswerHandlers& handlers) {
  using handlers::BindHandler;
  using handlers::EnquiryAnswerHandlers;
  // clang-format off
  dispatcher.SetHandler("ProcRecv310400",  BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv310400));
  dispatcher.SetHandler("ProcRecv610300",  BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv610300));
  // ProcRecv610500 tells no user but is still saved when it returns true.
  dispatcher.SetHandler("ProcRecv610500",  BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv610500));
  dispatcher.SetHandler("ProcRecv610600",  BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv610600));
  dispatcher.SetHandler("ProcRecv910900",  BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv910900));
  dispatcher.SetHandler("ProcRecv9010990", BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv9010990));
  dispatcher.SetHandler("ProcRecv9919100", BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv9919100));
  // clang-format on
}

// Binds ten business-day and virtual-account handlers. Only the rows of ProcRecv800100, 800300,
// 810100, 810300, 811100 and 300400 are saved when handled.
void InstallBusinessDayHandlers(RecvDispatcher& dispatcher,
                                handlers::BusinessDayHandlers& handlers) {
  using handlers::BindHandler;
  using handlers::BusinessDayHandlers;
  // clang-format off
  dispatcher.SetHandler("ProcRecv800100", BindHandler(handlers, &BusinessDayHandlers::ProcRecv800100));
  dispatcher.SetHandler("ProcRecv800300", BindHandler(handlers, &BusinessDayHandlers::ProcRecv800300));
  dispatcher.SetHandler("ProcRecv800800", BindHandler(handlers, &BusinessDayHandlers::ProcRecv800800));
  dispatcher.SetHandler("ProcRecv600900", BindHandler(handlers, &BusinessDayHandlers::ProcRecv600900));
  dispatcher.SetHandler("ProcRecv610900", BindHandler(handlers, &BusinessDayHandlers::ProcRecv610900));
  dispatcher.SetHandler("ProcRecv810100", BindHandler(handlers, &BusinessDayHandlers::ProcRecv810100));
  dispatcher.SetHandler("ProcRecv811100", BindHandler(handlers, &BusinessDayHandlers::ProcRecv811100));
  dispatcher.SetHandler("ProcRecv810300", BindHandler(handlers, &BusinessDayHandlers::ProcRecv810300));
  // Its row alone sets armSendQueue, so a true return has the dispatcher apply the send queue's
  // arming rule.
  dispatcher.SetHandler("ProcRecv300400", BindHandler(handlers, &BusinessDayHandlers::ProcRecv300400));
  dispatcher.SetHandler("ProcRecv300300", BindHandler(handlers, &BusinessDayHandlers::ProcRecv300300));
  // clang-format on
}

// The four notices go to every client user when handled, and are saved then.
void InstallNoticeHandlers(RecvDispatcher& dispatcher, handlers::NoticeHandlers& handlers) {
  using handlers::BindHandler;
  using handlers::NoticeHandlers;
  dispatcher.SetHandler("ProcRecv200300", BindHandler(handlers, &NoticeHandlers::ProcRecv200300));
  dispatcher.SetHandler("ProcRecv200900", BindHandler(handlers, &NoticeHandlers::ProcRecv200900));
  dispatcher.SetHandler("ProcRecv200400", BindHandler(handlers, &NoticeHandlers::ProcRecv200400));
  dispatcher.SetHandler("ProcRecv400100", BindHandler(handlers, &NoticeHandlers::ProcRecv400100));
}

// Binds the re-request answers plus ProcRecv710100. The row of ProcRecv710100 tells the user in
// TRSUM's UserId, while the other four tell every user.
void InstallReRequestAnswerHandlers(RecvDispatcher& dispatcher,
                                    handlers::ReRequestAnswerHandlers& handlers) {
  using handlers::BindHandler;
  using handlers::ReRequestAnswerHandlers;
  // clang-format off
  dispatcher.SetHandler("ProcRecv210640", BindHandler(handlers, &ReRequestAnswerHandlers::ProcRecv210640));
  dispatcher.SetHandler("ProcRecv210970", BindHandler(handlers, &ReRequestAnswerHandlers::ProcRecv210970));
  dispatcher.SetHandler("ProcRecv210650", BindHandler(handlers, &ReRequestAnswerHandlers::ProcRecv210650));
  dispatcher.SetHandler("ProcRecv410640", BindHandler(handlers, &ReRequestAnswerHandlers::ProcRecv410640));
  dispatcher.SetHandler("ProcRecv710100", BindHandler(handlers, &ReRequestAnswerHandlers::ProcRecv710100));
  // clang-format on
}

}  // namespace kovo::dispatch
