#pragma once
// The frames of the client-user link: cp949 text between STX and ETX, no length field. Pure
// routines, safe on any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kovo::clients {

inline constexpr char kStx = '\x02';
inline constexpr char kEtx = '\x03';

// Width of the user id in login and notice frames.
inline constexpr int kUserIdWidth = 10;
// Width of the message code in notice frames and client alert entries.
inline constexpr int kNoticeCodeWidth = 7;

// STX + body + ETX.
std::string Framed(std::string_view body);

// Notice to one user: STX "Q" + code + user id cut or blank-padded to 10 + ETX.
std::string NoticeFrame(std::string_view code, std::string_view userId);

// Notice for an alert entry (code followed by user id): STX "Q" + the entry cut or
// blank-padded to 17 + ETX.
std::string EntryNoticeFrame(std::string_view entry);

// The frames of one connection, assembled from what it delivers: a frame runs from STX to the
// next ETX and may come in pieces; unframed text (the keep-alive "PING" and its id) runs to the
// next STX, or, as it has no end mark of its own, until the peer pauses: unframed text at the
// end of what has arrived is held until the next STX or TakeUnframed(), so a ping written in
// two pieces is still one ping. A frame still open waits for the rest of its bytes.
class ClientFrameReader {
 public:
  explicit ClientFrameReader(std::size_t maxFrameBytes) : maxFrameBytes_(maxFrameBytes) {}

  // Appends `bytes` and returns the frames and pieces of unframed text they complete, in order.
  // Nothing, with overlong() true from then on, once a frame or unframed text (complete or
  // still open) holds more than maxFrameBytes: the connection is to be closed and its bytes are
  // dropped.
  std::vector<std::string> Take(std::string_view bytes);
  // The unframed text held (the peer paused after it), now complete; "" when none is held.
  std::string TakeUnframed();
  bool holdsUnframed() const { return !pending_.empty() && pending_.front() != kStx; }
  bool overlong() const { return overlong_; }
  // The bytes of a frame still open, or of unframed text held.
  const std::string& pending() const { return pending_; }

 private:
  std::size_t maxFrameBytes_;
  std::string pending_;
  bool overlong_ = false;
};

// What one frame (or piece of unframed text) asks of the link.
enum class ClientFrameKind {
  kPing,          // "PING" + id
  kLogin,         // STX "C" id(10) "SR" flag ETX
  kBadLogin,      // STX "C" ... ETX without "SR" at characters 13-14
  kApproverCall,  // STX "F" target ETX
  kOtherFrame,    // any other STX ... ETX: ignored
  kErrorPacket,   // anything else: logged
};

struct ClientFrame {
  ClientFrameKind kind;
  // kPing: the text after "PING"; kLogin: the user id, trimmed; kApproverCall: the target as
  // sent (between "F" and ETX).
  std::string userId;
  // kLogin: the three characters before the final ETX, trimmed ("SR1", "SR0" or anything).
  std::string mode;
};

// Reads one frame as the link gets it from ClientFrameReader.
ClientFrame ReadClientFrame(std::string_view text);

// `text` without control characters and blanks at either end.
std::string_view TrimBlanks(std::string_view text);

// The `count` bytes of `text` from the 1-based position `start`; shorter or empty where the
// text ends first, never an error.
std::string_view Copy(std::string_view text, std::size_t start, std::size_t count);

}  // namespace kovo::clients
