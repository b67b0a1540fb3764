#pragma once
// Turns request rows that client programs wrote into 300-byte messages on the send queue.

#include <cstdint>
#include <string>
#include <string_view>

#include "server/builders/builder_definition.h"
#include "server/core/log.h"
#include "server/core/send_queue.h"
#include "server/core/server_config.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"

namespace kovo::builders {

// CreatSendData picks the builder of a message code (builder_table.h), which selects today's
// rows of the range still waiting to be sent (SR_Flag '1'), builds one message per row and
// appends each one that is exactly 300 bytes to the send queue. Rows are never changed: the send
// link marks them when the network acknowledges. A row the network has acknowledged whose update
// is still pending (SendQueue::acknowledged()) is left out with a log line. Main thread only;
// every part is borrowed.
//
// Outside input never changes a statement: the user id and send time are escaped, and the
// message numbers, written bare, must be digits or the request is refused with the line
// "SEND DATA 전문번호 ERROR : " + SrtNo + ":" + EndNo.
//
// Database errors (db::Error) pass out to the caller, except where a builder's RowFailure
// catches them; messages of the rows built before an error stay queued.
class RequestBuilders {
 public:
  RequestBuilders(database::ServerDatabase& database, Log& log, SendQueue& queue,
                  const ServerConfig& config, const SharedSettings& settings);

  // True when a builder ran to the end of its selection; false when the code has no builder, the
  // request is refused, no row is selected, or the builder gave up on a row. After true the
  // send queue's arming rule is applied.
  bool CreatSendData(const SendRequest& request);

  // Runs one builder description for a request; CreatSendData without the dispatch, the first
  // log line and the arming.
  bool Build(const BuilderDefinition& builder, const SendRequest& request);

 private:
  std::string Expand(std::string_view pattern, const SendRequest& request, std::uint64_t count = 0,
                     const db::Result* row = nullptr) const;
  std::string ExpandStatement(std::string_view pattern, const SendRequest& request);
  bool BuildRows(const BuilderDefinition& builder, const SendRequest& request, db::Result& rows);

  database::ServerDatabase& database_;
  Log& log_;
  SendQueue& queue_;
  const ServerConfig& config_;
  const SharedSettings& settings_;
};

}  // namespace kovo::builders
