// The readers that cut a connection's bytes into messages, frames and lines: the same stream
// read in pieces of any size gives the same units, nothing lost or made up between reads, and
// a unit over its limit ends the connection's reading.

#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

#include "server/clients/client_frames.h"
#include "server/links/message_assembly.h"
#include "server/object/request_lines.h"

namespace kovo {
namespace {

// The piece sizes straddle the 300-byte message length. 1 and 2 split every field, 299, 300 and
// 301 end a read just before, on and just after a boundary, and 1000 offers more than one message
// at once.
constexpr std::size_t kPieceSizes[] = {1, 2, 7, 299, 300, 301, 1000};

// Builds a 300-byte message of one fill byte with the three-character service written over bytes
// 12 to 14. For example, Message('A', "QX2") is 12 'A's, then "QX2", then 285 'A's.
std::string Message(char fill, const char* service) {
  std::string bytes(300, fill);
  bytes.replace(12, 3, service);
  return bytes;
}

// The 300-byte messages of `stream` read `piece` bytes at a time, and what is left over.
std::pair<std::vector<std::string>, std::string> Assemble(const std::string& stream,
                                                          std::size_t piece) {
  links::MessageAssembly assembly;
  std::vector<std::string> messages;
  for (std::size_t at = 0; at < stream.size();) {
    // taken is the smallest of the piece, the bytes left and the assembly's free room, so copy_n
    // never writes past the buffer behind writePosition. A large piece is fed over several turns.
    const std::size_t taken =
        std::min({piece, stream.size() - at, static_cast<std::size_t>(assembly.room())});
    std::copy_n(stream.data() + at, taken, assembly.writePosition());
    at += taken;
    // Received is told how many bytes were just copied, and it returns a message only once one is
    // complete.
    if (auto message = assembly.Received(static_cast<int>(taken))) {
      messages.push_back(message->bytes());
    }
  }
  // partial() holds the bytes of the message still being assembled, here the 123-byte head of the
  // third message.
  return {messages, std::string(assembly.partial())};
}

TEST(ConnectionReadersTest, MessagesComeOutWholeWhateverThePieces) {
  // The NUL at byte 200 must come out as a blank, which `blanked` expects. The third message is
  // cut to 123 bytes so that it stays in the assembly.
  std::string withNul = Message('B', "VAS");
  withNul[200] = '\0';
  const std::string stream = Message('A', "QX2") + withNul + Message('C', "QX2").substr(0, 123);
  std::string blanked = withNul;
  blanked[200] = ' ';
  for (std::size_t piece : kPieceSizes) {
    SCOPED_TRACE(piece);
    const auto [messages, partial] = Assemble(stream, piece);
    EXPECT_EQ(messages, (std::vector<std::string>{Message('A', "QX2"), blanked}));
    EXPECT_EQ(partial, Message('C', "QX2").substr(0, 123));
  }
}

TEST(ConnectionReadersTest, OtherServicesAreKeptUpToTheLimitAndTheRestCounted) {
  const auto ours = *protocol::Message::fromReceived(Message('A', "QX2"));
  const auto other = *protocol::Message::fromReceived(Message('A', "ABC"));
  // KeptMessages keeps every "QX2" message. Other services are kept only while `rejected` has
  // room: the limit of 2 keeps two "ABC" messages and drops the third. In the second call the
  // limit is already spent, and counted() gives 2, the two dropped past it.
  FirstFew rejected(2);
  EXPECT_EQ(links::KeptMessages({other, ours, other, other}, rejected),
            (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(links::KeptMessages({other, ours}, rejected), (std::vector<bool>{false, true}));
  EXPECT_EQ(rejected.counted(), 2u);
}

TEST(ConnectionReadersTest, ClientFramesAndUnframedTextWhateverThePieces) {
  // The stream holds a bare "PINGkim" before any STX, two frames ended by ETX, stray "junk" after
  // an ETX, and an unclosed "\x02Cle".
  const std::string stream =
      "PINGkim\x02"
      "Ckim       SR1\x03\x02"
      "Fboss\x03junk\x02"
      "Cle";
  for (std::size_t piece : kPieceSizes) {
    SCOPED_TRACE(piece);
    // A limit of 64 is above every frame here, so no piece size trips the overlong stop.
    clients::ClientFrameReader reader(64);
    std::vector<std::string> frames;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      for (std::string& frame : reader.Take(std::string_view(stream).substr(at, piece))) {
        frames.push_back(std::move(frame));
      }
    }
    // Unframed text is held until the next STX, so it comes whole too.
    EXPECT_EQ(frames, (std::vector<std::string>{"PINGkim",
                                                "\x02"
                                                "Ckim       SR1\x03",
                                                "\x02"
                                                "Fboss\x03",
                                                "junk"}));
    // The unclosed frame stays pending with its STX, to be completed by later bytes.
    EXPECT_EQ(reader.pending(),
              "\x02"
              "Cle");
    EXPECT_FALSE(reader.overlong());
  }
  // Unframed text at the end is held until the peer pauses.
  clients::ClientFrameReader reader(64);
  // Text with no STX yields nothing from Take and is held until TakeUnframed returns it whole.
  EXPECT_EQ(reader.Take("PI"), std::vector<std::string>{});
  EXPECT_EQ(reader.Take("NGkim"), std::vector<std::string>{});
  EXPECT_TRUE(reader.holdsUnframed());
  EXPECT_EQ(reader.TakeUnframed(), "PINGkim");
  EXPECT_EQ(reader.Take("\x02"
                        "Cle"),
            std::vector<std::string>{});
  // Once an STX arrives, the held bytes are a pending frame rather than unframed text, so
  // TakeUnframed gives an empty string.
  EXPECT_FALSE(reader.holdsUnframed());
  EXPECT_EQ(reader.TakeUnframed(), "");
  EXPECT_EQ(clients::ReadClientFrame("\x02"
                                     "Ckim       SR1\x03")
                .kind,
            clients::ClientFrameKind::kLogin);
}

TEST(ConnectionReadersTest, AnOverlongFrameStopsTheReader) {
  // "\x02C0123456789" is 12 bytes and waits. Adding "ABCDEF\x03" makes 19 bytes, past 16, so the
  // reader marks itself overlong, drops what was pending, and from then on gives nothing even for
  // unframed text.
  clients::ClientFrameReader reader(16);
  EXPECT_EQ(reader.Take("\x02"
                        "C0123456789"),
            std::vector<std::string>{});
  EXPECT_EQ(reader.Take("ABCDEF\x03"), std::vector<std::string>{});
  EXPECT_TRUE(reader.overlong());
  EXPECT_TRUE(reader.pending().empty());
  EXPECT_EQ(reader.Take("PINGkim"), std::vector<std::string>{});
}

TEST(ConnectionReadersTest, RequestLinesWhateverThePieces) {
  // The stream holds a CRLF line, an empty line, an LF line and an unfinished `{"c"`.
  const QByteArray stream = "{\"a\":1}\r\n\n{\"b\":2}\n{\"c\"";
  for (std::size_t piece : kPieceSizes) {
    SCOPED_TRACE(piece);
    object::RequestLines lines(100, 1000);
    std::vector<QByteArray> given;
    for (qsizetype at = 0; at < stream.size(); at += static_cast<qsizetype>(piece)) {
      lines.Append(stream.mid(at, static_cast<qsizetype>(piece)));
      while (std::optional<QByteArray> line = lines.NextLine()) given.push_back(*line);
      lines.Compact();
    }
    // The CR before LF is removed, and the empty line comes through as an empty array.
    EXPECT_EQ(given, (std::vector<QByteArray>{"{\"a\":1}", "", "{\"b\":2}"}));
    // size() is 4, the bytes of the unfinished `{"c"` still held.
    EXPECT_EQ(lines.size(), 4);
    EXPECT_FALSE(lines.overlong());
  }
  // With a limit of 8, "12345678" fits exactly and is given. "123456789" reaches 9 bytes without a
  // newline, so NextLine gives nothing and overlong is set.
  object::RequestLines lines(8, 1000);
  lines.Append("12345678\n123456789");
  EXPECT_EQ(lines.NextLine(), QByteArray("12345678"));
  EXPECT_EQ(lines.NextLine(), std::nullopt);
  EXPECT_TRUE(lines.overlong());
}

}  // namespace
}  // namespace kovo
