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
// The retry contract. Each handler reports its outcome (handlers::Outcome), decided by its own
// statements, and the dispatcher acts on it alone:
//  - done: the message's work is complete; its notice, file and arming follow, and it is removed.
//  - not handled: refused for its content, or an error of one of its statements itself (its
//    syntax, a trigger's refusal, a duplicate, data too long, ...): logged whole with the error,
//    and removed. Only such an error makes a message not handled.
//  - retry: a passing error of the database (db::isPassing: a lost or frozen connection, a
//    statement cut by the read bound, a lock wait that ran out, a deadlock, a full table, a
//    read-only server, no connection left, ...) kept one of its steps from completing, or no
//    message number could be had. The message stays first in the list, not done in the journal;
//    the batch stops with a line naming the error, and the link tries it again after its
//    growing pause, for as long as it takes: a message answered "1111" is never given up for a
//    passing fault.
// A retry runs the handler again from the start, and every step of a message's work is keyed to
// the message so that a repeat does only what is left: UPDATEs of answer rows repeat harmlessly;
// a notice whose row an earlier try stored (the INSERT cut, the row there) counts as stored by
// it; what the message owes the network (its reply, re-requests, a walk step) is queued once,
// with its outcome; an SMS resumes with the number and row of its earlier try; a bank's open
// state changes in memory only after the STARTCMS row and re-requests it stands for. The same
// keys tell a repeat of a message already done (the network delivering it again after a broken
// connection) from a retry: an answer stored already is not stored or texted again, a walk step
// asked for already is not queued again; a notice is answered again. An error that escapes a
// handler counts as its statement's: passing, a retry; any other, not handled.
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

  static constexpr std::chrono::milliseconds kTurn{250};

  // One message of a batch (header logged, service checked, dispatched, saved). False when its
  // handler's outcome is a retry (not logged as not handled: it is to run again).
  bool ProcessMessage(const protocol::Message& message);

 private:
  bool Dispatch(const protocol::Message& message, int code);
  // The bound handler's outcome; a database error that escapes it is its statement's, any other
  // exception ends the message not handled, logged.
  handlers::Outcome RunHandler(const DispatchRule& rule, const protocol::Message& message);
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
