/*
 * Reads and writes the selected database kind as a whole number under KIND of section DATABASE in
 * config.ini, holding it as an index into kItems. FormCreate fills itemIndex_ from the file,
 * SetItemIndex changes it as the list changes, and Save writes it back. Every message goes through
 * dialogs().
 */
#include "admin/database_kind/database_kind_form.h"

#include <exception>
#include <optional>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "server/protocol/whole_number.h"

namespace kovo::admin {
namespace {

constexpr char kSection[] = "DATABASE";
constexpr char kKey[] = "KIND";

}  // namespace

DatabaseKindForm::DatabaseKindForm(std::string configIniPath)
    : configIniPath_(std::move(configIniPath)) {}

void DatabaseKindForm::FormCreate() {
  // Reset before any early return, so a missing file, a missing key or a bad value leaves item 0
  // selected.
  itemIndex_ = 0;
  const IniFile config(configIniPath_);
  if (!config.exists()) {
    dialogs().message("config.ini 파일이 존재하지 않습니다. 노르바에 문의하시기 바랍니다."_cp949);
    return;
  }
  if (!config.valueExists(kSection, kKey)) return;
  const std::string value = config.readString(kSection, kKey, "");
  const std::optional<std::int64_t> kind = protocol::ParseWholeNumber(value);
  if (!kind) {
    dialogs().message("'" + value + "' is not a valid integer value");
    return;
  }
  // A whole number outside the list, such as 7 or -1, is ignored without a message and item 0
  // stays selected.
  if (*kind >= 0 && *kind < static_cast<std::int64_t>(kItems.size())) {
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
