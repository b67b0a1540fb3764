#pragma once
// Processing of a received batch (ProcessRecvList): every message goes, in arrival order, to
// the handler its message code names in the dispatch table; the rule of its line then decides
// the client notice, the saved file and the send arming. "Commit" runs before the first
// message and after the last; then the notices go out unless the notice timer sends them.
// Every call ends that way, also one that gives the links their turn or that the database
// stopped after it stored something, so the notices of what was stored never wait for the list
// to empty.
//
// Each handler runs with the moment its message was answered "1111" as the moment it was
// received (handlers::ReceivedMomentScope), or with now for a message recovered from the journal.
//
// A message is always removed from the list once it has had its turn, whatever became of it:
//  - a service other than "QX2" or "VAS" is dropped with its header and three lines, written
//    within the receive link's bounds for what peers send (SetOtherServiceLog), the rest counted;
//  - a code the table does not take is logged ("Window Message 내 업무구분코드 오류");
//  - a handler not bound yet is logged ("<code> handler not available : <name>"), not handled,
//    and its file is kept in automatic send/receive mode as for any message of its kind;
//  - an exception out of a handler is logged with the code and its text, not handled.
// Every message that ends its turn not handled is logged whole ("<code> not handled, message :
// " + its 300 bytes): the network was answered for it.
// Client notices are added in message order at the end of the call, after its closing
// "Commit": the owners of the answers are looked up then, one statement per table and answer
// date (a statement for each answer cost as much as storing it). The look-up writes the
// answer's message number bare, so a number that is not all digits is logged and gets no
// notice; its date is escaped. A look-up that fails is logged with its statement and its answers
// get no notice; a file error is logged; the batch goes on either way. If the opening "Commit"
// fails the batch is left in the list for the next try; if the closing one fails it is logged and
// the notices wait.
//
// When a handler could not store its message because the database met a passing error
// (db::isPassing: a lost connection, a lock wait that ran out, a deadlock, a full table, a
// read-only server, no connection left, ...), the message stays first in the list (not done in
// the journal), the batch stops with a line naming the error, and the next try runs it again:
// handlers store in ways a repeat cannot double (unique notice keys, answers that UPDATE) and
// queue what goes out only once stored. A message whose statements are cut by the loss of the
// connection kMaxCutTries times in a row is logged whole and dropped, so one message that breaks
// the connection cannot hold the batch for ever. A message stored before the error is done. An
// error of the statement itself (its syntax, a trigger's refusal, ...) ends the message's turn
// not handled, logged whole with the error.
//
// One call works for at most kTurn (and the message it is at): what is left then waits for the
// events that came meanwhile (Yielded()), so a slow database holds the links only a moment at a
// time.
//
// Main thread only; every reference must outlive the object.

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/peer_log.h"
#include "server/core/throttled_log.h"
#include "server/dispatch/dispatch_table.h"
#include "server/handlers/message_handler.h"
#include "server/links/receive_batch.h"
#include "server/links/receive_link.h"
#include "server/protocol/message.h"

namespace kovo {
class Log;
class SendQueue;
struct SharedSettings;
namespace database {
class ServerDatabase;
}
namespace clients {
class ClientLink;
}
namespace logging {
class ReceivedFiles;
}
}  // namespace kovo

namespace kovo::dispatch {

class RecvDispatcher final : public links::BatchProcessor {
 public:
  // Reads gbSR_MODE at every message; writes gbCommMsg for the common notice.
  RecvDispatcher(database::ServerDatabase& database, Log& log, SharedSettings& settings,
                 clients::ClientLink& clients, logging::ReceivedFiles& receivedFiles,
                 SendQueue& sendQueue);

  // Binds `handler` to every table line that names `name` (replacing an earlier binding).
  // Throws std::invalid_argument when no line names it.
  void SetHandler(std::string_view name, handlers::MessageHandler handler);
  bool HasHandler(std::string_view name) const;
  // The handler names of the table that nothing is bound to, each once, in table order.
  std::vector<std::string_view> UnboundHandlers() const;

  // The lines about messages of other services go within `log`'s bounds from now on (the receive
  // link's peerLog(), so that they share them with the link's own); until then within bounds of
  // the same size of the dispatcher's own. `log` must outlive every batch processed here.
  void SetOtherServiceLog(PeerLog& log) {
    otherServiceLog_ = &log;
    otherServiceShare_ = log.NewShare();
  }

  void ProcessRecvList(links::ReceivedMessages& recvList,
                       const std::function<void()>& entryRemoved) override;
  bool Yielded() const override { return yielded_; }

  static constexpr int kMaxCutTries = 5;
  static constexpr std::chrono::milliseconds kTurn{250};

  // One message of a batch (header logged, service checked, dispatched, saved). False when a
  // passing error of the database kept its handler from storing it (not logged as not handled:
  // it is to run again).
  bool ProcessMessage(const protocol::Message& message);

 private:
  bool Dispatch(const protocol::Message& message, int code);
  // The bound handler's answer; false, logged, when it throws.
  bool RunHandler(const DispatchRule& rule, const protocol::Message& message);
  // The whole message in the log, for one that ends its turn without being stored; with the
  // database's error when a statement of its handler failed.
  void LogNotHandled(const protocol::Message& message, const std::string& databaseError = "");
  // Keeps the notice a handled message is due, to be added at the end of the batch.
  void NoteClients(const DispatchRule& rule, const protocol::Message& message);
  // Looks up the owners of the kept notices and adds them to the client alert list in order.
  void AddPendingClientAlerts();
  void Save(int code, const protocol::Message& message);
  bool Commit(std::string_view where);

  database::ServerDatabase& database_;
  Log& log_;
  SharedSettings& settings_;
  clients::ClientLink& clients_;
  logging::ReceivedFiles& receivedFiles_;
  SendQueue& sendQueue_;
  std::map<std::string, handlers::MessageHandler, std::less<>> handlers_;
  int cutTries_ = 0;  // of the first message of the list, cut by connection losses
  bool yielded_ = false;
  // The error that kept the last message from being stored, and whether it lost the connection.
  std::string stopError_;
  bool stoppedByLoss_ = false;

  struct PendingNotice {
    const DispatchRule* rule;
    std::string code;
    std::string seqNo;  // digits; owner notices only
    std::string sendDate;
  };
  // Notices of messages handled in this call (or in one the database stopped before its end).
  std::vector<PendingNotice> pendingNotices_;

  ThrottledLog ownThrottle_{log_};
  PeerLog ownOtherServiceLog_{log_, ownThrottle_, "Receive link", links::ReceiveLink::kPeerLog};
  PeerLog* otherServiceLog_ = &ownOtherServiceLog_;
  // The batch's share, as one more connection of the link.
  PeerLog::Share otherServiceShare_ = otherServiceLog_->NewShare();
};

}  // namespace kovo::dispatch
