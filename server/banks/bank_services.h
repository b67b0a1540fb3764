#pragma once
// What the bank routines work on: objects the server owns and hands to them.

#include "server/core/log.h"
#include "server/core/send_queue.h"
#include "server/core/server_config.h"
#include "server/database/server_database.h"
#include "server/numbering/message_numbering.h"

namespace kovo::banks {

struct BankServices {
  database::ServerDatabase& database;  // statements run on Mydb1
  Log& log;
  SendQueue& sendQueue;
  const ServerConfig& config;  // NorvaID
  numbering::MessageNumbering& numbering;
};

}  // namespace kovo::banks
