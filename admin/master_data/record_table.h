#pragma once
// A master-data window described as data: the table it edits, its grid, its entry controls with
// their look-ups, the presets of a new row, the checks of a save in order, the values a save
// fills in, and the few ways a window differs. RecordEditor runs every description; RecordWindow
// shows it. Texts are UTF-8 here and cp949 on the way out.

#include <span>
#include <string_view>

namespace kovo::admin {

// A list an entry chooses from: the SELECT of its rows in order, the column stored and the
// column shown.
struct Lookup {
  std::string_view statement;
  std::string_view keyColumn;
  std::string_view displayColumn;
};

enum class EntryKind {
  kText,
  kUpperText,  // typed letters become capitals
  kPassword,   // shown as '*'
  kUpperPassword,
  kLookup,         // a list of `lookup`, storing its key
  kCheckBox,       // checkedValue / uncheckedValue
  kAccountNumber,  // an account of the bank in bankColumn: digits only, shown hyphenated
};

struct EntryControl {
  std::string_view objectName;
  std::string_view column;
  std::string_view label;
  EntryKind kind = EntryKind::kText;
  const Lookup* lookup = nullptr;
  std::string_view checkedValue = {};
  std::string_view uncheckedValue = {};
  std::string_view bankColumn = {};
  // Enter moves the focus to the next control.
  bool enterMovesOn = false;
};

enum class GridValue {
  kColumn,            // the column as stored
  kFormattedAccount,  // the account of the column, hyphenated for the bank of bankColumn
};

struct RecordGridColumn {
  std::string_view column;
  std::string_view title;
  int width;
  GridValue value = GridValue::kColumn;
  std::string_view bankColumn = {};
};

// A value a new row starts with.
struct Preset {
  std::string_view column;
  std::string_view value;
};

enum class CheckKind {
  kEmpty,   // refused when the column is empty (or NULL)
  kEquals,  // refused when the column holds `value`
};

struct SaveCheck {
  std::string_view column;
  CheckKind kind;
  std::string_view value;
  std::string_view message;
  // Run after the fill-ins rather than before them.
  bool afterFillIns = false;
};

enum class FillInKind {
  kToday,           // 'YYYYMMDD'
  kLookupDisplay,   // the text the look-up of the entry of sourceColumn shows
  kWithoutHyphens,  // the column's own value with every "-" removed
};

struct FillIn {
  std::string_view column;
  FillInKind kind;
  std::string_view sourceColumn = {};
};

// A list outside the entry panel that chooses which rows the grid shows: the rows whose
// linkColumn holds the chosen row's keyColumn. A new row takes that key.
struct MasterList {
  std::string_view objectName;
  std::string_view statement;
  std::string_view keyColumn;
  std::string_view displayColumn;
  std::string_view linkColumn;
};

struct RecordTable {
  std::string_view windowClass = {};
  std::string_view objectName = {};
  std::string_view caption = {};
  std::string_view table = {};
  std::string_view orderBy = {};  // empty: the table's own order
  std::span<const RecordGridColumn> grid = {};
  std::span<const EntryControl> entries = {};
  std::span<const Preset> presets = {};
  // The control that takes the focus on Insert and Edit; empty: the focus stays.
  std::string_view firstControl = {};
  std::span<const SaveCheck> checks = {};
  std::span<const FillIn> fillIns = {};
  // A row that leaves one of these empty is dropped on Save without a word.
  std::span<const std::string_view> requiredColumns = {};
  std::string_view insertCaption = "  입 력  ";
  // Asked (Yes/No, titled with the caption) before a delete; empty: deleted at once.
  std::string_view deleteQuestion = {};
  // A save or delete runs "commit".
  bool commits = true;
  // The grid sits on a panel of its own, disabled while a row is edited.
  bool gridOnOwnPanel = true;
  const MasterList* master = nullptr;
};

}  // namespace kovo::admin
