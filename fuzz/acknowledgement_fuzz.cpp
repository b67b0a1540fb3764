// The send link's acknowledgement as the network may deliver it: 22-byte acknowledgements
// assembled from pieces of any size, each taken apart, NULs read as blanks, and the row update
// its code asks for built only over a number that is digits, with the date in its own literal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pieces.h"
#include "fuzz/support/sql_literals.h"
#include "platform/db.h"
#include "server/links/acknowledgement.h"
#include "server/links/send_statements.h"

namespace kovo::fuzz {
namespace {

void CheckAcknowledgement(std::string_view sent, const links::Acknowledgement& received) {
  Check(received.bytes == links::BlankAckNuls(sent), "the acknowledgement is not the bytes sent",
        received.bytes);
  Check(
      received.code + received.date + received.seqNo + received.bytes.substr(21) == received.bytes,
      "the fields do not cover the acknowledgement", received.bytes);

  const links::RowStatement* statement = links::FindAckStatement(received.codeNumber());
  if (statement == nullptr || !db::isDigits(received.seqNo)) return;
  static const db::Connection connection;  // escapes as the live one does, never connected
  const std::string sql = statement->Text(received.seqNo, connection.escape(received.date));
  // The statement as meant with an empty date, then with the acknowledgement's own.
  const std::optional<SqlParts> meant = SplitSql(std::string(statement->prefix) + received.seqNo +
                                                 std::string(statement->connector) + "'");
  Check(meant.has_value(), "an update of the table is not closed", statement->prefix);
  std::vector<std::string> values = meant->literals;
  values.back() = received.date;
  Check(CheckLiterals(sql, values) == meant->skeleton,
        "the acknowledgement's update is not the one meant", sql);
}

}  // namespace
}  // namespace kovo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo;
  using namespace kovo::fuzz;
  const Stream stream = CutIntoPieces(data, size, 30);

  links::AckBuffer buffer;
  std::size_t consumed = 0;  // bytes of the stream in complete acknowledgements
  for (std::string_view piece : stream.pieces) {
    // A read never takes more than AckRemain; what is left waits for the next read.
    while (!piece.empty()) {
      const int room = buffer.AckRemain();
      Check(room > 0 && room <= links::ack::kSize, "the buffer has no room to read into");
      const std::size_t taken = std::min<std::size_t>(piece.size(), static_cast<std::size_t>(room));
      std::copy_n(piece.data(), taken, buffer.writePosition());
      piece.remove_prefix(taken);
      if (!buffer.Received(static_cast<int>(taken))) continue;
      const std::string_view sent = stream.bytes.substr(consumed, links::ack::kSize);
      CheckAcknowledgement(sent, links::ReadAcknowledgement(buffer.bytes()));
      consumed += links::ack::kSize;
      buffer.Reset();
    }
  }
  Check(buffer.AckPos() - 1 == static_cast<int>(stream.bytes.size() - consumed),
        "bytes of an incomplete acknowledgement were lost");
  return 0;
}
