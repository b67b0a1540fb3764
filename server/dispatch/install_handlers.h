#pragma once
// Binding the handler objects to the dispatch table, one line per handler. Each family of
// handlers has its own function; start-up calls them once the handler objects exist.

namespace kovo::handlers {
class TransferAnswerHandlers;
}

namespace kovo::dispatch {

class RecvDispatcher;

// 0110100, 0111100, 0112100, 0113100, 0610100, 0611100, 0612100. `handlers` must outlive
// `dispatcher`.
void InstallTransferAnswerHandlers(RecvDispatcher& dispatcher,
                                   handlers::TransferAnswerHandlers& handlers);

}  // namespace kovo::dispatch
