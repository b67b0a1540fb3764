#pragma once
// The network settings read from the single row of table config at start-up and kept for the
// whole run. Before a row is read (or when the table is empty) the built-in link settings apply.

#include <string>

namespace kovo {

struct ServerConfig {
  std::string NorvaID;    // the server's sender id
  std::string ServerIP;   // upstream send link address
  int Transport = 20043;  // upstream send link port
  int RecvPort = 0;       // upstream receive link listening port (0: none)
  std::string Opt;        // company name
  std::string TransTime;  // daily open time "HHMMSS"
  std::string RecvTime;   // daily close time "HHMMSS", "000000" = none
  int Up_TransPort = 20001;  // client-user link listening port
};

}  // namespace kovo
