#pragma once
// The bytes of a journal file, for tests that damage it or strip its marks as a crash, a torn
// write or a power cut would.

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

namespace kovo {

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The message records of a journal without its done and settled marks.
inline std::string MessageRecordsOnly(const std::string& journal) {
  constexpr std::size_t kMessageRecord = 1 + 8 + 300 + 4, kMarkRecord = 1 + 8 + 4;
  std::string messages;
  for (std::size_t at = 0; at < journal.size();) {
    const std::size_t size = journal[at] == 'M' ? kMessageRecord : kMarkRecord;
    if (journal[at] == 'M') messages += journal.substr(at, size);
    at += size;
  }
  return messages;
}

}  // namespace kovo
