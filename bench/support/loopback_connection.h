#pragma once
// A blocking TCP connection to 127.0.0.1, the simplest client a peer or a client program could
// be: nothing between the benchmark and the socket.

#include <cstddef>
#include <string>
#include <string_view>

namespace kovo::bench {

class LoopbackConnection {
 public:
  // Connects; throws std::runtime_error when it cannot.
  explicit LoopbackConnection(unsigned short port);
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  bool WriteAll(std::string_view bytes);
  // Exactly `bytes` bytes; false when the connection ends first.
  bool ReadExactly(std::size_t bytes, std::string* into = nullptr);
  // Everything up to and without the next line feed; false when the connection ends first.
  // With `into` null the line is only measured (its length in `length`).
  bool ReadLine(std::string* into, std::size_t* length = nullptr);
  void Close();

 private:
  int fd_ = -1;
  std::string pending_;  // bytes read past the last line
};

}  // namespace kovo::bench
