/*
 * Keeps one authenticated connection to the object service and times single JSON-RPC calls over
 * it. Time works only after the constructor has succeeded. id_ numbers every request from 1
 * upward, the authentication request included.
 */
#include "bench/support/object_caller.h"

#include <chrono>
#include <stdexcept>

#include "server/object/client/service_token.h"

namespace kovo::bench {

ObjectCaller::ObjectCaller(unsigned short port, const std::string& registryFile)
    : connection_(port) {
  const QByteArray request =
      object::AuthenticationRequest(object::RegisteredToken(registryFile), ++id_);
  std::string answer;
  // The token counts as taken only if the first answer line contains the text "result":true. Any
  // other answer, or a closed connection, throws with whatever was read.
  if (!connection_.WriteAll(std::string_view(request.constData(), request.size())) ||
      !connection_.ReadLine(&answer) || answer.find("\"result\":true") == std::string::npos) {
    throw std::runtime_error("the object service did not take the token: " + answer);
  }
}

double ObjectCaller::Time(const std::string& method, const std::string& params, std::size_t* bytes,
                          std::string* line) {
  const std::string request = "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(++id_) +
                              ",\"method\":\"" + method + "\",\"params\":[" + params + "]}\n";
  // The clock covers the write as well as the wait. The length ReadLine reports leaves out the
  // line feed.
  const auto start = std::chrono::steady_clock::now();
  if (!connection_.WriteAll(request))
    throw std::runtime_error("the object service closed the connection");
  std::size_t length = 0;
  if (!connection_.ReadLine(line, &length))
    throw std::runtime_error("the object service closed the connection mid-answer");
  if (bytes != nullptr) *bytes = length;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kovo::bench
