#pragma once
// The row updates acknowledgements owe: when the network acknowledges a request, its row is
// marked '2' (the send statements). An update the database cannot take now (a passing error:
// the row held by another session past the lock wait, a read-only server, a deadlock, a lost
// connection, ...) is kept and tried again, after a pause that grows with the time it has waited
// (RetryPause), until it is written; meanwhile its row counts as acknowledged in
// SendQueue::acknowledged(), so no builder sends it again. An update the statement itself makes
// fail (a table gone) would fail again: it is logged and given up.
//
// Every acknowledgement that owes an update is written to <folder>/ack.jnl (a JournalFile, synced)
// before the update runs, and marked settled once it is written or given up; a kill or a restart
// in between leaves it there, and the next start tries it again. A try after the first sets '2'
// only where the row still reads '1', so the network's answer stored meanwhile ('4') stays.
// Without a journal (Open not called, or a full disk) what is kept lives in memory only.
//
// Main thread only.

#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "server/links/journal_file.h"
#include "server/links/retry_pause.h"
#include "server/links/send_statements.h"

namespace kovo {
class Log;
class AcknowledgedRows;
namespace database {
class ServerDatabase;
}
}  // namespace kovo

namespace kovo::links {

inline constexpr JournalName kAckJournalName{"ack.jnl", "Acknowledgement journal"};

class AckUpdates {
 public:
  // An acknowledgement is durable before its update runs. Its settle mark is not synced: one
  // lost to a power cut only runs an update again that changes nothing.
  static constexpr JournalSync kSync{.records = true, .marks = false};

  AckUpdates(database::ServerDatabase& database, Log& log, AcknowledgedRows& rows);
  ~AckUpdates();
  AckUpdates(const AckUpdates&) = delete;
  AckUpdates& operator=(const AckUpdates&) = delete;

  // Start-up: opens <folder>/ack.jnl and takes the updates an earlier run left there, tried
  // again at once from the event loop (logged with their count). Throws std::runtime_error as
  // JournalFile::Open. `sync` false skips the fdatasync (tests only).
  std::size_t Open(std::string folder, bool sync = true);

  // The network acknowledged `message` (its code, number and date; the number digits), whose row
  // `statement` marks: keeps it, runs the update, and keeps trying it while it meets a passing
  // error.
  void Acknowledged(const protocol::Message& message, const RowStatement& statement);

  // Shut-down: no more tries; what waits stays in the journal (logged with its count).
  void Close();

  std::size_t waiting() const { return waiting_.size(); }

 private:
  struct Update {
    protocol::Message message;
    const RowStatement* statement;
    std::uint64_t record;  // in the journal; 0: not kept there
  };
  enum class Outcome { kWritten, kGivenUp, kWaits };

  // Runs the update of `update` (`again`: with the guard of a later try), logging the outcome.
  Outcome Try(const Update& update, bool again);
  void TryWaiting();
  void Wait(Update update);
  // The update is written or given up: settled in the journal, and its row no longer held when
  // it `waited`.
  void Finish(const Update& update, bool waited);
  std::uint64_t Keep(const protocol::Message& message);

  database::ServerDatabase& database_;
  Log& log_;
  AcknowledgedRows& rows_;
  std::unique_ptr<JournalFile> file_;
  std::deque<Update> waiting_;
  QTimer retryTimer_;
  RetryPause retryPause_;
};

}  // namespace kovo::links
