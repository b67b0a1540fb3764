/*
 * Keeps the row updates owed to acknowledgements going until the database takes them. Acknowledged
 * journals the message through Keep and runs Try once. A written or given-up update is settled at
 * once through Finish. One that waits goes into waiting_, its row is added to AcknowledgedRows,
 * and retryTimer_ is armed. Each timer shot runs TryWaiting, which retries the queue with the
 * SR_Flag guard, settles what leaves it and re-arms the timer through RetryPause. Open replays the
 * journal's unsettled entries at start-up, and Close stops the timer and closes the journal.
 */
#include "server/links/ack_updates.h"

#include <exception>
#include <utility>
#include <vector>

#include "platform/db.h"
#include "platform/text.h"
#include "server/core/acknowledged_rows.h"
#include "server/core/log.h"
#include "server/database/server_database.h"
#include "server/links/acknowledgement.h"
#include "server/protocol/whole_number.h"

namespace kovo::links {
namespace {

// The acknowledged message's code, sequence number and send date, with NULs blanked.
struct RowOf {
  std::string code;
  std::string seqNo;
  std::string date;
};

// As the acknowledgement names it (NULs read as blanks).
RowOf Row(const protocol::Message& message) {
  return {BlankAckNuls(message.messageCode()), BlankAckNuls(message.seqNo()),
          BlankAckNuls(message.sendDate())};
}

}  // namespace

// The timer is single-shot, so every round has to re-arm it. The timer is also the lambda's
// context, so destroying it drops the connection.
AckUpdates::AckUpdates(database::ServerDatabase& database, Log& log, AcknowledgedRows& rows)
    : database_(database), log_(log), rows_(rows) {
  retryTimer_.setSingleShot(true);
  QObject::connect(&retryTimer_, &QTimer::timeout, &retryTimer_, [this] { TryWaiting(); });
}

AckUpdates::~AckUpdates() = default;

std::size_t AckUpdates::Open(std::string folder, bool sync) {
  file_ = std::make_unique<JournalFile>(std::move(folder), kAckJournalName, log_,
                                        sync ? kSync : kNoJournalSync);
  // Entries whose code has no statement, or whose number is not digits, are settled as they are
  // dropped. Without that mark they would come back at every start.
  const std::vector<JournalFile::Entry> kept = file_->Open();
  std::size_t taken = 0;
  for (const JournalFile::Entry& entry : kept) {
    const RowOf row = Row(entry.message);
    const RowStatement* statement =
        FindAckStatement(static_cast<int>(protocol::WholeNumberOr(row.code, 0)));
    if (statement == nullptr || !db::isDigits(row.seqNo)) {
      log_.AddLog("Acknowledgement journal : no update for this message, dropped : " +
                  entry.message.bytes());
      static_cast<void>(file_->MarkSettled(entry.sequence));
      continue;
    }
    // The row counts as acknowledged before any retry runs, so no builder resends it in the
    // meantime.
    rows_.Add(statement->table(), row.seqNo, row.date);
    waiting_.push_back({entry.message, statement, entry.sequence});
    ++taken;
  }
  if (taken > 0) {
    log_.AddLog("Acknowledgement journal : " + std::to_string(taken) +
                " acknowledged row update(s) not written before, tried again now");
    // A zero interval runs TryWaiting on the next pass of the event loop, not inside Open.
    retryTimer_.start(0);
  }
  return taken;
}

void AckUpdates::Acknowledged(const protocol::Message& message, const RowStatement& statement) {
  // Keep returns 0 when nothing was journalled, and Finish then writes no mark for this update.
  Update update{message, &statement, Keep(message)};
  // The first try has no guard. An update written or given up here never touches rows_.
  switch (Try(update, false)) {
    case Outcome::kWritten:
    case Outcome::kGivenUp:
      Finish(update, false);
      return;
    case Outcome::kWaits:
      break;
  }
  const RowOf row = Row(message);
  rows_.Add(statement.table(), row.seqNo, row.date);
  log_.AddLog("ACK update kept, tried again later : " + row.code + " : " + row.seqNo + ":" +
              row.date);
  Wait(std::move(update));
}

std::uint64_t AckUpdates::Keep(const protocol::Message& message) {
  if (!file_ || !file_->isOpen()) return 0;
  try {
    return file_->AppendAll({message});
  } catch (const std::exception& error) {
    // The update still runs, and is tried again from memory should it wait.
    log_.AddLog("Acknowledgement journal : not kept : " + std::string(error.what()));
  }
  return 0;
}

AckUpdates::Outcome AckUpdates::Try(const Update& update, bool again) {
  const RowOf row = Row(update.message);
  // The date is escaped and the number goes in as it stands. Callers pass digits, and Open checks
  // this for replayed entries.
  std::string sql = update.statement->Text(row.seqNo, database_.Mydb1().escape(row.date));
  // The answer to the request may have been stored meanwhile.
  if (again) sql += " AND SR_Flag = '1'";
  const db::Connection& connection = database_.Mydb1();
  // The failure is counted as passing (kWaits) only if the connection's passing-failure counter
  // moved during this execute. Any other failure is given up.
  const std::uint64_t passing = connection.passingFailures();
  if (database_.TryExecUpdateSql(sql, "Commit")) {
    log_.AddLog("ACK 메세지 처리 성공 : "_cp949 + row.code + " : " + row.seqNo);
    return Outcome::kWritten;
  }
  const bool waits = connection.passingFailures() != passing;
  const std::string error = database_.DatabaseError();
  database_.CommitAfterError();
  // The first try always logs its failure. Later tries log only when they give up, so a long wait
  // does not repeat the line each round.
  if (!again) {
    log_.AddLog("ACK메세지 처리 실패 : "_cp949 + row.code + " : " + row.seqNo + " : " + error);
  } else if (!waits) {
    log_.AddLog("ACK메세지 처리 실패, given up : "_cp949 + row.code + " : " + row.seqNo + " : " +
                error);
  }
  return waits ? Outcome::kWaits : Outcome::kGivenUp;
}

void AckUpdates::Wait(Update update) {
  waiting_.push_back(std::move(update));
  // An armed timer is left alone. A zero wait and no progress give RetryPause's first pause.
  if (!retryTimer_.isActive()) {
    const auto now = RetryPause::Clock::now();
    retryTimer_.start(retryPause_.AfterStop(now, RetryPause::Clock::duration::zero(), false));
  }
}

void AckUpdates::TryWaiting() {
  const RetryPause::Clock::time_point start = RetryPause::Clock::now();
  bool progressed = false;
  // One try that waits ends the round; it goes to the back, so one row held for long does not
  // keep the others from their turn.
  for (std::size_t left = waiting_.size(); left > 0; --left) {
    Update update = std::move(waiting_.front());
    waiting_.pop_front();
    if (Try(update, true) == Outcome::kWaits) {
      waiting_.push_back(std::move(update));
      const RetryPause::Clock::time_point end = RetryPause::Clock::now();
      log_.AddLog("ACK updates waiting for the database : " + std::to_string(waiting_.size()) +
                  " : " + database_.DatabaseError());
      retryTimer_.start(retryPause_.AfterStop(end, end - start, progressed));
      return;
    }
    progressed = true;
    Finish(update, true);
  }
  // The whole queue settled without a wait, so the next wait starts again from the first pause.
  retryPause_.Reset();
}

void AckUpdates::Finish(const Update& update, bool waited) {
  if (waited) {
    const RowOf row = Row(update.message);
    rows_.Remove(update.statement->table(), row.seqNo, row.date);
  }
  // MarkDone up to lastSequence is written only when nothing waits, because only then is every
  // journalled entry settled.
  if (update.record != 0 && file_) {
    // A mark not written only runs the update once more at the next start.
    if (file_->MarkSettled(update.record) && waiting_.empty()) {
      static_cast<void>(file_->MarkDone(file_->lastSequence()));
    }
  }
}

void AckUpdates::Close() {
  // Updates still waiting stay unsettled in the journal, and Open takes them up at the next start.
  retryTimer_.stop();
  if (!waiting_.empty()) {
    log_.AddLog("Shut-down : " + std::to_string(waiting_.size()) +
                " acknowledged row update(s) left in the acknowledgement journal for the next "
                "start");
  }
  if (file_) file_->Close();
}

}  // namespace kovo::links
