#pragma once
// The handlers of the network's answers to re-requests of missing notices (0210640 deposit,
// 0210970 virtual-account deposit, 0210650 held bill, 0410640 transfer failure) and of its
// transaction-summary answer (0710100).

#include <map>
#include <string>

#include "server/banks/bank_services.h"
#include "server/handlers/message_handler.h"
#include "server/protocol/message.h"

namespace kovo::handlers {

struct ReRequestAnswerKind;  // what tells the four apart

// Follow-ups one walk of the previous business day may queue in a run.
inline constexpr int kMaxPrevDayWalk = 10000;

// An answer carries the missing notice, or response "0100" when the network has no notice of
// that number: then only a line is logged and the result is false (nothing was stored). The
// kind of the re-request (the last byte of the common area) decides what else happens:
//   'U' (a client's order row): the order row of the answer's number and today is completed;
//   'B' (the previous day's walk): a re-request for the next number is queued, until the
//       network answers "0100", the number would pass 999999, or the walk has queued
//       `maxPrevDayWalk` follow-ups in this run (each end is logged); an answer delivered again
//       queues no step the walk has asked for already;
//   any other ('C', a gap found on receipt): nothing more.
// Every kind stores the notice (a notice stored before counts as stored). A notice the database
// refuses is logged (the statement too by the held-bill and failure answers) and the answer goes
// on: true, so the clients are told and the message is saved. A failed order-row update ends
// the held-bill, virtual-account and failure answers at once (false); the deposit answer goes
// on. A notice a loss of the database connection kept out gives false before the walk goes on,
// so the batch runs the answer again once the connection is back. A message number or notice
// number that is not digits is logged whole and refused (false).
//
// ProcRecv710100 completes today's TRSUM row of the answer's number (response "0100" too);
// false on a database error or a message number that is not digits.
//
// Main thread only; every reference must outlive the object. Register with BindHandler.
class ReRequestAnswerHandlers {
 public:
  explicit ReRequestAnswerHandlers(banks::BankServices& services,
                                   int maxPrevDayWalk = kMaxPrevDayWalk);

  Outcome ProcRecv210640(const protocol::Message& message);  // DEPOSIT_ORDER, DEPOSIT
  Outcome ProcRecv210970(const protocol::Message& message);  // V_DEPOSIT_ORDER, V_DEPOSIT
  Outcome ProcRecv210650(const protocol::Message& message);  // DRAFT_ORDER, DRAFT
  Outcome ProcRecv410640(const protocol::Message& message);  // TA_ICHE_ORDER, TA_ICHE_ERR
  Outcome ProcRecv710100(const protocol::Message& message);  // TRSUM

 private:
  Outcome HandleAnswer(const protocol::Message& message, const ReRequestAnswerKind& kind);
  // The update's outcome (a failure logged).
  Outcome CompleteOrderRow(const protocol::Message& message, const ReRequestAnswerKind& kind);
  void QueueNextOfWalk(const protocol::Message& message, const ReRequestAnswerKind& kind);

  banks::BankServices& services_;
  int maxPrevDayWalk_;
  // Follow-ups queued per walk (bank, firm, code and day walked), and the highest notice number
  // each has asked for.
  std::map<std::string, int> walkLengths_;
  std::map<std::string, int> walkAsked_;
};

}  // namespace kovo::handlers
