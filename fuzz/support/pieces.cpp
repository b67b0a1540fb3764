/*
 * Cuts a fuzz input into pieces using only the input itself. The first byte seeds a shift-and-xor
 * state that picks each piece's length, so equal inputs always cut the same way.
 */
#include "fuzz/support/pieces.h"

#include <algorithm>

namespace kovo::fuzz {

Stream CutIntoPieces(const std::uint8_t* data, std::size_t size, std::size_t maxPiece) {
  Stream stream;
  if (size == 0) return stream;
  const std::uint8_t seed = data[0];
  stream.bytes = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (seed == 0) {
    if (!stream.bytes.empty()) stream.pieces.push_back(stream.bytes);
    return stream;
  }
  std::uint32_t state = seed * 2654435761u;
  std::size_t offset = 0;
  while (offset < stream.bytes.size()) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Each length is 1 to maxPiece, capped at what is left, so the pieces cover the stream once
    // and in order.
    const std::size_t piece =
        std::min<std::size_t>(1 + state % maxPiece, stream.bytes.size() - offset);
    stream.pieces.push_back(stream.bytes.substr(offset, piece));
    offset += piece;
  }
  return stream;
}

}  // namespace kovo::fuzz
