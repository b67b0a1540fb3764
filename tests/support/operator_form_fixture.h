#pragma once
// What the tests of the operator windows' logic share: a fresh database with the server's live
// connection open on it, the log, scripted dialogs, and a clock set to 5 March 2024 14:30:15.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/database/server_database.h"
#include "tests/support/recording_log.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"

namespace kovo {

class OperatorFormFixture : public ::testing::Test {
 protected:
  OperatorFormFixture() {
    server_.Mydb1().setSettings(db_.settings());
    server_.Mydb1().connect();
  }

  void Exec(const std::string& sql) { db_.connection().exec(sql); }

  // The boxes shown so far, in UTF-8.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const std::string& shown : dialogs_.texts()) texts.push_back(text::toUtf8(shown));
    return texts;
  }

  TestDatabase db_;
  database::ServerDatabase server_;
  RecordingLog log_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  ManualClock clock_{QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))};
  ScopedClock useClock_{clock_};
};

}  // namespace kovo
