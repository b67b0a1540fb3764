#pragma once
// Binding the handler objects to the dispatch table, one line per handler. Each family of
// handlers has its own function; start-up calls them once the handler objects exist. Every
// `handlers` object must outlive `dispatcher`.

namespace kovo::handlers {
class BusinessDayHandlers;
class NoticeHandlers;
class ReRequestAnswerHandlers;
class EnquiryAnswerHandlers;
class TransferAnswerHandlers;
}  // namespace kovo::handlers

namespace kovo::dispatch {

class RecvDispatcher;

// 0110100, 0111100, 0112100, 0113100, 0610100, 0611100, 0612100.
void InstallTransferAnswerHandlers(RecvDispatcher& dispatcher,
                                   handlers::TransferAnswerHandlers& handlers);

// 0310400, 0610300, 0610500, 0610600, 0910900, 9010990, 9919100. `handlers` must outlive
// `dispatcher`.
void InstallEnquiryAnswerHandlers(RecvDispatcher& dispatcher,
                                  handlers::EnquiryAnswerHandlers& handlers);

// 0800100, 0800300, 0800800, 0600900, 0610900, 0810100, 0811100, 0810300, 0300400, 0300300.
void InstallBusinessDayHandlers(RecvDispatcher& dispatcher,
                                handlers::BusinessDayHandlers& handlers);

// 0200300, 0200900, 0200400, 0400100.
void InstallNoticeHandlers(RecvDispatcher& dispatcher, handlers::NoticeHandlers& handlers);

// 0210640, 0210970, 0210650, 0410640, 0710100.
void InstallReRequestAnswerHandlers(RecvDispatcher& dispatcher,
                                    handlers::ReRequestAnswerHandlers& handlers);

}  // namespace kovo::dispatch
