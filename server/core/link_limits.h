#pragma once
// Bounds on what the server's peers can make it hold, from config.ini section LIMITS. The
// defaults are generous for the peers the server serves; every number has a range, and a value
// outside it (or text) takes its default, with a log line that names the range.

#include <string>
#include <vector>

#include "platform/db.h"
#include "platform/ini.h"

namespace kovo {

class Log;

// Connections the system may hold for a listening link before the server takes them: a storm
// of connections waits for the event loop rather than being refused.
inline constexpr int kListenBacklog = 1024;

struct LinkLimits {
  // A receive-link connection that sends nothing this long is closed (its batch processed).
  int recvIdleSeconds = 300;  // RECV_IDLE_TIME
  // A client-link connection that sends nothing this long is closed.
  int clientIdleSeconds = 1800;  // CLIENT_IDLE_TIME
  // An open batch that reaches this many messages is processed while its connection goes on.
  int batchMaxMessages = 10000;  // RECV_BATCH_MAX
  // Messages of another service from one connection that are logged and kept; the rest are
  // answered and counted, the count logged at the close.
  int rejectedLogLines = 20;  // REJECTED_LOG_LINES
  // The network's acknowledgement of a sent message must come within this time, or the send
  // link closes the connection and goes on with the next message.
  int ackWaitMs = 30000;  // ACK_WAIT_TIME
  // Once the acknowledgement is in, the network has this long to close the connection; then the
  // send link closes it and goes on, so a connection held open cannot stop every later send.
  int ackCloseMs = 1000;  // ACK_CLOSE_TIME
  // Object-service clients served at once; the next one is told so and closed.
  int objectMaxConnections = 64;  // COM_MAX_CONNECTIONS
  // An object-service client that calls nothing this long is closed.
  int objectIdleSeconds = 3600;  // COM_IDLE_TIME
  // Re-requests of missing notice numbers of one bank, firm and kind a day, in all.
  int reRequestsPerDay = 1000;  // RE_REQUEST_DAY_MAX
  // Who may deliver on the receive link besides the network's own address (table config's
  // SERVERIP): addresses or host names, "*" for every peer; blanks around an entry are kept.
  std::vector<std::string> recvAllow;  // RECV_ALLOW, comma-separated
  // Who may reach the client link, whose logins carry no credential: addresses and networks
  // (AllowedNetworks); empty for every peer.
  std::vector<std::string> clientAllow;  // CLIENT_ALLOW, comma-separated
  // Receive-link and client-link connections served at once; the next ones are closed at once,
  // so a flood of connections to one port cannot take the descriptors the others need.
  int recvMaxConnections = 400;    // RECV_MAX_CONNECTIONS
  int clientMaxConnections = 400;  // CLIENT_MAX_CONNECTIONS
  // A connection has this long to log in (client link: a login accepted; object service: the
  // token given), whatever it sends meanwhile, or it is closed. Until then it counts not against
  // its port's cap above (COM_MAX_CONNECTIONS, CLIENT_MAX_CONNECTIONS) but against one of the
  // same number of its own.
  int loginSeconds = 10;  // LOGIN_TIME
  // A statement of the server's own database connections waits this long for a row or table
  // another session holds; then it fails (1205) and its work is tried again later.
  int dbLockWaitSeconds = 2;  // DB_LOCK_WAIT_TIME
};

// What a statement of the server's own connections may take beyond its lock waits before the
// database counts as gone (a frozen host, say).
inline constexpr int kStatementSeconds = 5;

// The bounds of the server's own connections (Mydb1, MybackupDB), which serve the links' thread:
// lock waits of DB_LOCK_WAIT_TIME, the database's answer within that and kStatementSeconds.
db::Bounds DatabaseBounds(const LinkLimits& limits);

// Reads section LIMITS; every bad value is logged and replaced by its default. The server reads
// the section more than once: give it a log that passes each line on once (OnceOnlyLog).
LinkLimits ReadLinkLimits(const IniFile& config, Log& log);

}  // namespace kovo
