#include "server/banks/notice_number.h"

#include <limits>
#include <string>

#include "platform/db.h"
#include "server/protocol/whole_number.h"

namespace kovo::banks {

int NoticeNumberFromText(std::string_view text) {
  if (text.empty()) return 0;
  const auto number = protocol::ParseWholeNumber(text);
  if (!number || *number < std::numeric_limits<int>::min() ||
      *number > std::numeric_limits<int>::max()) {
    throw db::Error("notice number is not a whole number: [" + std::string(text) + "]");
  }
  return static_cast<int>(*number);
}

}  // namespace kovo::banks
