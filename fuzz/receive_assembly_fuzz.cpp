// The receive link's assembly of 300-byte messages from whatever pieces a connection delivers,
// and the rule that keeps a connection's messages: every message comes out whole, in order,
// with NULs read as blanks and nothing lost between reads; messages of our services are always
// kept, and of others no more than the limit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pieces.h"
#include "server/links/message_assembly.h"
#include "server/protocol/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo;
  using namespace kovo::fuzz;
  const Stream stream = CutIntoPieces(data, size, 700);
  const int keptLimit = size > 0 ? data[0] % 4 : 0;

  links::MessageAssembly assembly;
  std::vector<protocol::Message> complete;
  FirstFew rejected(keptLimit);
  std::size_t kept = 0;
  std::size_t keptOthers = 0;
  for (std::string_view piece : stream.pieces) {
    std::vector<protocol::Message> read;
    while (!piece.empty()) {
      const std::size_t taken =
          std::min<std::size_t>(piece.size(), static_cast<std::size_t>(assembly.room()));
      Check(taken > 0, "the assembly has no room to read into");
      std::copy_n(piece.data(), taken, assembly.writePosition());
      piece.remove_prefix(taken);
      if (auto message = assembly.Received(static_cast<int>(taken))) read.push_back(*message);
    }
    const std::vector<bool> keep = links::KeptMessages(read, rejected);
    Check(keep.size() == read.size(), "the keep rule skipped a message");
    for (std::size_t i = 0; i < read.size(); ++i) {
      const bool ours = protocol::IsOurService(read[i].service());
      Check(!ours || keep[i], "a message of our services was not kept", read[i].bytes());
      kept += keep[i];
      keptOthers += keep[i] && !ours;
    }
    complete.insert(complete.end(), read.begin(), read.end());
  }

  const std::size_t whole = stream.bytes.size() / 300;
  Check(complete.size() == whole, "messages were lost or made up");
  for (std::size_t i = 0; i < whole; ++i) {
    std::string expected(stream.bytes.substr(i * 300, 300));
    std::replace(expected.begin(), expected.end(), '\0', ' ');
    Check(complete[i].bytes() == expected, "a message is not the bytes sent", complete[i].bytes());
  }
  Check(assembly.partial() == stream.bytes.substr(whole * 300),
        "the bytes of an incomplete message were lost");
  Check(keptOthers <= static_cast<std::size_t>(keptLimit), "more messages of other services kept");
  Check(kept <= complete.size(), "more messages kept than received");
  return 0;
}
