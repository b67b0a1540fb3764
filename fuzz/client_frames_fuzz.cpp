// The client link's frames as a client program may send them: frames assembled from pieces of
// any size, each frame read for what it asks (ping, login, approver call), and the notice frames
// the server sends back for what was read. Nothing sent is lost or made up between reads, a
// frame never holds more than the limit, and the fields read from a frame fit their widths.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pieces.h"
#include "server/clients/client_frames.h"

namespace kovo::fuzz {
namespace {

using clients::ClientFrameKind;
using clients::kEtx;
using clients::kStx;

constexpr std::size_t kMaxFrame = 64;  // small, so that the limit is reached often

void CheckFrame(std::string_view text) {
  Check(!text.empty() && text.size() <= kMaxFrame, "a frame is empty or over the limit", text);
  if (text.front() == kStx) {
    Check(text.size() >= 2 && text.back() == kEtx && text.find(kEtx) == text.size() - 1,
          "a frame does not end at its first ETX", text);
  } else {
    Check(text.find(kStx) == std::string_view::npos, "unframed text runs past an STX", text);
  }

  const clients::ClientFrame frame = clients::ReadClientFrame(text);
  switch (frame.kind) {
    case ClientFrameKind::kPing:
      Check(text.substr(0, 4) == "PING" && frame.userId == text.substr(4), "a ping misread", text);
      break;
    case ClientFrameKind::kLogin:
      Check(frame.userId.size() <= clients::kUserIdWidth && frame.mode.size() <= 3,
            "a login's fields are wider than their room", text);
      Check(frame.userId == clients::TrimBlanks(frame.userId) &&
                frame.mode == clients::TrimBlanks(frame.mode),
            "a login's fields are not trimmed", text);
      break;
    case ClientFrameKind::kApproverCall:
      Check(kStx + std::string("F") + frame.userId + kEtx == text, "an approver call misread",
            text);
      break;
    case ClientFrameKind::kBadLogin:
    case ClientFrameKind::kOtherFrame:
      Check(text.front() == kStx, "unframed text taken as a frame", text);
      break;
    case ClientFrameKind::kErrorPacket:
      Check(text.front() != kStx || text.back() != kEtx || text.size() < 2,
            "a frame taken as an error packet", text);
      break;
  }

  // What the server sends for a user read from a frame: 20 bytes, the id cut or filled to 10.
  const std::string notice = clients::NoticeFrame("0110100", frame.userId);
  Check(notice.size() == 20 && notice.front() == kStx && notice.back() == kEtx,
        "a notice frame is not 20 bytes between STX and ETX", notice);
  const std::string entry = clients::EntryNoticeFrame("0110100" + frame.userId);
  Check(entry.size() == 20, "an entry's notice frame is not 20 bytes", entry);
}

}  // namespace
}  // namespace kovo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo;
  using namespace kovo::fuzz;
  const Stream stream = CutIntoPieces(data, size, 40);

  clients::ClientFrameReader reader(kMaxFrame);
  std::string delivered;  // the frames handed on, in order
  for (std::string_view piece : stream.pieces) {
    const std::vector<std::string> frames = reader.Take(piece);
    if (reader.overlong()) {
      Check(frames.empty() && reader.pending().empty(), "an overlong connection kept bytes");
      return 0;  // the link closes the connection here
    }
    for (const std::string& frame : frames) {
      CheckFrame(frame);
      delivered += frame;
    }
  }
  Check(delivered + reader.pending() == stream.bytes, "bytes were lost or made up between reads",
        delivered + reader.pending());
  // Unframed text held for the peer's pause runs to the end: an STX would have ended it.
  Check(reader.pending().empty() || reader.pending().front() == kStx ||
            reader.pending().find(kStx) == std::string::npos,
        "unframed text was held past an STX", reader.pending());
  return 0;
}
