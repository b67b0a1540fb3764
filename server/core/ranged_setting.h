#pragma once
// A numeric setting of config.ini read against its range: a value outside it, or text, is
// logged (with the range) and the fallback applies.

#include <string_view>

#include "platform/ini.h"
#include "server/core/log.h"

namespace kovo {

inline int ReadRangedSetting(const IniFile& config, std::string_view section, std::string_view key,
                             int fallback, IntegerRange range, Log& log) {
  const RangedInteger read = config.readInteger(section, key, fallback, range);
  if (!read.problem.empty()) log.AddLog(read.problem);
  return read.value;
}

}  // namespace kovo
