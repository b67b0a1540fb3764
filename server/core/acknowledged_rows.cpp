/*
 * Stores acknowledged rows as a map from a normalized key to a count. Add raises the count, Remove
 * lowers it and erases the key at zero, and Contains looks the key up.
 */
#include "server/core/acknowledged_rows.h"

namespace kovo {

AcknowledgedRows::Key AcknowledgedRows::KeyOf(std::string_view table, std::string_view seqNo,
                                              std::string_view date) {
  std::string upper(table);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // "000012" in a message, "12" in the row's column.
  const std::size_t digits = seqNo.find_first_not_of('0');
  // "000012" gives "12". An all-zero or empty number gives "0".
  const std::string number(digits == std::string_view::npos ? "0" : seqNo.substr(digits));
  return {std::move(upper), number, std::string(date)};
}

void AcknowledgedRows::Add(std::string_view table, std::string_view seqNo,
                           std::string_view date) {
  ++rows_[KeyOf(table, seqNo, date)];
}

void AcknowledgedRows::Remove(std::string_view table, std::string_view seqNo,
                              std::string_view date) {
  const auto found = rows_.find(KeyOf(table, seqNo, date));
  // Removing a row that is not held does nothing.
  if (found != rows_.end() && --found->second <= 0) rows_.erase(found);
}

bool AcknowledgedRows::Contains(std::string_view table, std::string_view seqNo,
                                std::string_view date) const {
  // An empty map answers at once, without building a key.
  return !rows_.empty() && rows_.contains(KeyOf(table, seqNo, date));
}

}  // namespace kovo
