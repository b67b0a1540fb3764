#include "server/dispatch/install_handlers.h"

#include "server/dispatch/recv_dispatcher.h"
#include "server/handlers/enquiry_answer_handlers.h"
#include "server/handlers/message_handler.h"
#include "server/handlers/transfer_answer_handlers.h"

namespace kovo::dispatch {

void InstallTransferAnswerHandlers(RecvDispatcher& dispatcher,
                                   handlers::TransferAnswerHandlers& handlers) {
  using handlers::BindHandler;
  using handlers::TransferAnswerHandlers;
  dispatcher.SetHandler("ProcRecvGIche",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecvGIche));
  dispatcher.SetHandler("ProcRecvJIche_102",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecvJIche_102));
  dispatcher.SetHandler("ProcRecvJIche_103",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecvJIche_103));
  dispatcher.SetHandler("ProcRecv610100",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecv610100));
  dispatcher.SetHandler("ProcRecv611100",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecv611100));
  dispatcher.SetHandler("ProcRecv612100",
                        BindHandler(handlers, &TransferAnswerHandlers::ProcRecv612100));
}

void InstallEnquiryAnswerHandlers(RecvDispatcher& dispatcher,
                                  handlers::EnquiryAnswerHandlers& handlers) {
  using handlers::BindHandler;
  using handlers::EnquiryAnswerHandlers;
  dispatcher.SetHandler("ProcRecv310400",
                        BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv310400));
  dispatcher.SetHandler("ProcRecv610300",
                        BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv610300));
  dispatcher.SetHandler("ProcRecv610500",
                        BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv610500));
  dispatcher.SetHandler("ProcRecv610600",
                        BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv610600));
  dispatcher.SetHandler("ProcRecv910900",
                        BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv910900));
  dispatcher.SetHandler("ProcRecv9010990",
                        BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv9010990));
  dispatcher.SetHandler("ProcRecv9919100",
                        BindHandler(handlers, &EnquiryAnswerHandlers::ProcRecv9919100));
}

}  // namespace kovo::dispatch
