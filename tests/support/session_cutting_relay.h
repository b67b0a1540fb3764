#pragma once
// A TCP relay in front of the test database that ends one session between two statements, as a
// database that drops an idle session does, at a point a test chooses.
//
// Sessions are relayed byte for byte until a client sends a statement whose text holds
// `marker`. That statement is not passed on: the relay closes the session's connection to the
// database (which rolls back its open transaction) and answers the client with an OK packet
// and the end of the stream in one segment. So the client sees the statement succeed and finds
// its session gone only at its next statement. Only the first such statement is cut; later
// sessions are relayed unchanged. An empty marker cuts nothing.
//
// Frozen (Freeze(true)), the relay plays a database whose process is stopped while its host
// runs: nothing passes either way, and new connections are taken but never answered.
//
// With `freezeAfterAnswer`, the statement that holds `marker` goes to the database instead, its
// answer goes back to the client, and then the session ends and the relay freezes: the
// database's answer reaches the client, and the database is gone for its next statement.

#include <atomic>
#include <string>
#include <thread>

#include "platform/db.h"

namespace kovo {

class SessionCuttingRelay {
 public:
  // Listens on 127.0.0.1 at a port of its own and relays to `database`'s host and port.
  SessionCuttingRelay(const db::Settings& database, std::string marker,
                      bool freezeAfterAnswer = false);
  ~SessionCuttingRelay();
  SessionCuttingRelay(const SessionCuttingRelay&) = delete;
  SessionCuttingRelay& operator=(const SessionCuttingRelay&) = delete;

  // `database` with the host and port of the relay.
  db::Settings settings() const;
  // Whether the session has been cut.
  bool cut() const { return cut_; }
  void Freeze(bool frozen);

 private:
  void Run();

  db::Settings database_;
  std::string marker_;
  bool freezeAfterAnswer_;
  int listener_ = -1;
  int port_ = 0;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> cut_{false};
  std::atomic<bool> frozen_{false};
  std::thread thread_;
};

}  // namespace kovo
