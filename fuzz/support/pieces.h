#pragma once
// Cutting a fuzz input into the pieces a connection might deliver it in: the first byte seeds
// the cuts, the rest is the stream. The same input always gives the same pieces.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kovo::fuzz {

struct Stream {
  std::string_view bytes;                // what the peer sends, in order
  std::vector<std::string_view> pieces;  // the same bytes as the reads deliver them
};

// Pieces of 1 to `maxPiece` bytes; a seed byte of 0 gives the whole stream in one piece.
Stream CutIntoPieces(const std::uint8_t* data, std::size_t size, std::size_t maxPiece);

}  // namespace kovo::fuzz
