#pragma once
// What the database kind window does, without the window: it records which kind of database
// the installation uses as key KIND of section DATABASE in config.ini ("0" MySQL, "1" MS-SQL,
// "2" Oracle). Only this window reads or writes the key; the server works with MariaDB
// whatever it says. Boxes go through kovo::dialogs().

#include <array>
#include <string>

namespace kovo::admin {

class DatabaseKindForm {
 public:
  // The list's items; an item's index is its kind number.
  static constexpr std::array<const char*, 3> kItems = {"MYSQL", "MS-SQL", "ORACLE"};

  explicit DatabaseKindForm(std::string configIniPath);

  // Selects item 0, then the item KIND names when config.ini holds one of 0, 1 or 2. Without
  // config.ini it says so; a KIND that is not a whole number shows the conversion error.
  void FormCreate();

  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index) { itemIndex_ = index; }

  // Writes the selected index as KIND (creating file and section when needed). False, with the
  // reason shown, when config.ini cannot be written; nothing is written for an index out of
  // range, which is not a failure.
  bool Save();

 private:
  std::string configIniPath_;
  int itemIndex_ = 0;
};

}  // namespace kovo::admin
