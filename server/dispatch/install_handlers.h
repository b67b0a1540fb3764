#pragma once
// Binding the handler objects to the dispatch table, one line per handler. Each family of
// handlers has its own function; start-up calls them once the handler objects exist.

namespace kovo::handlers {
class EnquiryAnswerHandlers;
class TransferAnswerHandlers;
}  // namespace kovo::handlers

namespace kovo::dispatch {

class RecvDispatcher;

// 0110100, 0111100, 0112100, 0113100, 0610100, 0611100, 0612100. `handlers` must outlive
// `dispatcher`.
void InstallTransferAnswerHandlers(RecvDispatcher& dispatcher,
                                   handlers::TransferAnswerHandlers& handlers);

// 0310400, 0610300, 0610500, 0610600, 0910900, 9010990, 9919100. `handlers` must outlive
// `dispatcher`.
void InstallEnquiryAnswerHandlers(RecvDispatcher& dispatcher,
                                  handlers::EnquiryAnswerHandlers& handlers);

}  // namespace kovo::dispatch
