#pragma once
// AcknowledgedRows: request rows the network has acknowledged whose update to '2' the database
// has not taken yet (a lock held past its wait, a read-only server, ...). Such a row still reads
// '1', so a later request over its range would select it again: a builder asks here first and
// leaves it out, since the network has it. The send link adds a row when it keeps such an update
// and removes it once the update is written or given up.
//
// A row is its table (any letter case), its message number (leading zeros do not count) and
// its date. The same row may be added more than once; it counts until removed as often. Main
// thread only.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace kovo {

class AcknowledgedRows {
 public:
  void Add(std::string_view table, std::string_view seqNo, std::string_view date);
  void Remove(std::string_view table, std::string_view seqNo, std::string_view date);
  bool Contains(std::string_view table, std::string_view seqNo, std::string_view date) const;
  bool empty() const { return rows_.empty(); }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  static Key KeyOf(std::string_view table, std::string_view seqNo, std::string_view date);

  std::map<Key, int> rows_;
};

}  // namespace kovo
