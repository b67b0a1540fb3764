#pragma once
// A client of the object service of the simplest kind: one blocking socket, one JSON-RPC request
// line out, one answer line in. It first gives the token of the server's registration, as the
// client library does.

#include <cstddef>
#include <string>

#include "bench/support/loopback_connection.h"

namespace kovo::bench {

class ObjectCaller {
 public:
  // Connects and authenticates with the token `registryFile` holds; throws std::runtime_error
  // when the service does not take it.
  ObjectCaller(unsigned short port, const std::string& registryFile);

  // Calls `method` with `params` (the JSON array's inside, e.g. "\"SELECT 1\"") and gives the
  // seconds from the request's write to the answer line's end. The answer's length goes to
  // `bytes`, and the answer itself to `line` when given. Throws std::runtime_error when the
  // connection ends first.
  double Time(const std::string& method, const std::string& params, std::size_t* bytes = nullptr,
              std::string* line = nullptr);

 private:
  LoopbackConnection connection_;
  int id_ = 0;
};

}  // namespace kovo::bench
