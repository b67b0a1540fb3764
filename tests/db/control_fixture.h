/*
 * Builds a fresh environment for each test: a test database that database_.Mydb1 connects to, a
 * manual clock and scripted dialogs made current through the Scoped members, and the objects from
 * numbering up to BusinessDayCommands wired by reference. In-class initializers run in declaration
 * order, so the order of the members matters. numbering_ needs database_ and flag_, services_
 * needs numbering_, messages_ needs services_ and banks_, and commands_ needs dayEnd_ and sends_.
 * armed_ counts SendQueue::armingRequested signals, so tests can check how many times the queue
 * asked to be armed.
 */
#pragma once
// A test database with the server's statement routines, message numbering, bank records, the
// control messages and the business-day commands on it, a set clock, scripted dialogs and a
// recording log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/builders/request_builders.h"
#include "server/control/business_day_commands.h"
#include "server/control/control_messages.h"
#include "server/core/busy_flags.h"
#include "server/core/send_queue.h"
#include "server/database/server_database.h"
#include "server/numbering/message_numbering.h"
#include "tests/support/recording_log.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"

namespace kovo::control {

// Written into every control message after the service and send flag, as the expected messages in
// the control tests show.
inline constexpr const char* kNorvaId = "NORVA00001";

class ControlFixture : public ::testing::Test {
 protected:
  // The default start time shows up in the expected message headers as 20240315 and 102030.
  explicit ControlFixture(QDateTime start = QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)))
      : clock_(start), useClock_(clock_), useDialogs_(dialogs_) {
    // Mydb1 is connected before any test body runs, so numbering and bank services can read and
    // write right away.
    database_.Mydb1().setSettings(db_.settings());
    database_.Mydb1().connect();
    config_.NorvaID = kNorvaId;
    QObject::connect(&queue_, &SendQueue::armingRequested, [this] { ++armed_; });
  }

  // banks_ may hold several records with the same bank code but a different Service; the
  // failure-notice test relies on this.
  void AddRecord(const std::string& bank, const std::string& firm, const std::string& recv,
                 const std::string& service) {
    banks::TConfig record;
    record.BankID = bank;
    record.FirmID = firm;
    record.RecvID = recv;
    record.Service = service;
    banks_.Add(record);
  }
  std::vector<std::string> Queued() const {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < queue_.size(); ++i) messages.push_back(queue_.at(i).bytes());
    return messages;
  }
  // Bank code and message code of each queued message, as "20:0800100".
  std::vector<std::string> QueuedKinds() const {
    std::vector<std::string> kinds;
    for (const std::string& message : Queued()) {
      // Offsets follow the header layout: 12 blanks + 3 service + 1 flag + 10 id + 10 receiver +
      // 12 blanks + 8 firm = 56, so the bank code is at 56..57 and the 7-character message code
      // starts at 58.
      kinds.push_back(message.substr(56, 2) + ":" + message.substr(58, 7));
    }
    return kinds;
  }
  // Reads through the test's own connection rather than Mydb1, so checks do not depend on the
  // state of the connection under test; columns come joined by "|".
  std::vector<std::string> Rows(const std::string& sql) { return QueryRows(db_.connection(), sql); }

  TestDatabase db_;
  ManualClock clock_;
  ScopedClock useClock_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_;
  database::ServerDatabase database_;
  RecordingLog log_;
  SendQueue queue_;
  ServerConfig config_;
  BusyFlag flag_;
  numbering::MessageNumbering numbering_{database_.Mydb1(), log_, flag_};
  banks::BankServices services_{database_, log_, queue_, config_, numbering_};
  banks::BankList banks_;
  ControlMessages messages_{services_, banks_};
  // The builders stand in for the server's send dispatcher.
  SharedSettings builderSettings_;
  builders::RequestBuilders builders_{database_, log_, queue_, config_, builderSettings_};
  BusyFlag sendFlag_;
  // Each retried send goes to builders_.CreatSendData; the 5 ms interval keeps retries short in
  // tests.
  RetriedSends sends_{
      log_,
      [this](const SendRequest& request) { return builders_.CreatSendData(request); },
      {},
      sendFlag_,
      {.retryIntervalMs = 5, .maxBusyRetries = 3, .maxFailedRetries = 10}};
  DayEndJobs dayEnd_{services_, banks_, sends_};
  BusinessDayCommands commands_{database_, queue_, messages_, dayEnd_, sends_};
  int armed_ = 0;
};

}  // namespace kovo::control
