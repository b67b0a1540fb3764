#pragma once
// Where every routine of the server writes its running log. The server's running log (`AddLog`)
// implements it; tests record the lines. Callable from any thread; lines are cp949 text.

#include <string>

namespace kovo {

class Log {
 public:
  virtual ~Log() = default;
  virtual void AddLog(const std::string& text) = 0;
};

}  // namespace kovo
