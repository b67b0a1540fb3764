#include "admin/database_kind/database_kind_form.h"

#include <charconv>
#include <exception>
#include <optional>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace kovo::admin {
namespace {

constexpr char kSection[] = "DATABASE";
constexpr char kKey[] = "KIND";

// A whole number as a conversion to integer reads it: blanks before it, an optional sign.
std::optional<long long> WholeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace

DatabaseKindForm::DatabaseKindForm(std::string configIniPath)
    : configIniPath_(std::move(configIniPath)) {}

void DatabaseKindForm::FormCreate() {
  itemIndex_ = 0;
  const IniFile config(configIniPath_);
  if (!config.exists()) {
    dialogs().message("config.ini 파일이 존재하지 않습니다. 노르바에 문의하시기 바랍니다."_cp949);
    return;
  }
  if (!config.valueExists(kSection, kKey)) return;
  const std::string value = config.readString(kSection, kKey, "");
  const std::optional<long long> kind = WholeNumber(value);
  if (!kind) {
    dialogs().message("'" + value + "' is not a valid integer value");
    return;
  }
  if (*kind >= 0 && *kind < static_cast<long long>(kItems.size())) {
    itemIndex_ = static_cast<int>(*kind);
  }
}

bool DatabaseKindForm::Save() {
  if (itemIndex_ < 0 || itemIndex_ >= static_cast<int>(kItems.size())) return true;
  try {
    IniFile(configIniPath_).writeString(kSection, kKey, std::to_string(itemIndex_));
  } catch (const std::exception& error) {
    dialogs().message(error.what());
    return false;
  }
  return true;
}

}  // namespace kovo::admin
