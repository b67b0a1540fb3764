#pragma once
// The import tool's main window without its widgets: it loads a payee file into table daesang,
// one INSERT per record, shows every record with its result, shows the table's rows, and
// switches databases. The window supplies the file dialog, the login window and the pause after
// emptying the grid; tests supply their own.
//
// The grid holds the data rows below the header: "row count 2" is one row, emptied. Its cells
// are cp949: number, name, bank code, account (as written), resident number, result; a field
// shows its text up to a NUL, as the INSERT stores it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payee_import/payee_database.h"
#include "payee_import/payee_file.h"
#include "platform/db.h"

namespace kovo::payee {

class PayeeImportTool {
 public:
  static constexpr int kColumns = 6;
  using GridRow = std::array<std::string, kColumns>;

  PayeeImportTool(Tdm& dm, LogFunction log);

  // The open dialog, starting in `startFolder`: the chosen path, or nullopt when cancelled.
  std::function<std::optional<std::string>(const std::string& startFolder)> chooseFile;
  // The login window, shown modally: true when it closed with a connection.
  std::function<bool()> showLogin;
  // The grid was just emptied at the start of a load: the window shows it and waits.
  std::function<void()> gridCleared;

  // Creates the payee list, closes the connection and shows the login (its result is not used).
  void FormCreate();
  // Frees the payee list and closes the connection.
  void FormClose();

  // "파일 -> DATABASE 저장": choose a payee file, list it and import it.
  void btn_filereadClick();
  // "DATABASE -> 파일 저장": the table's rows into the grid (no file is written).
  void btn_databasereadClick();
  // "데이터베이스 변경": close the connection and log in again.
  void btn_databaseChgClick();

  // Reads DaesangFileName, appends its lines to DaesangList and keeps its records for the
  // import: 0 when there was no file (it is created empty), 1 for 51-byte and 2 for 54-byte
  // records.
  int LoadDaesangFile();
  // Runs a statement (throws db::Error).
  std::uint64_t ExecQuery(std::string_view sql);
  // Runs a SELECT (throws db::Error).
  db::Result OpenQuery(std::string_view sql);

  const std::vector<GridRow>& grid() const { return grid_; }
  // One line per record listed since the window opened; only its size is shown.
  const std::vector<std::string>& DaesangList() const { return DaesangList_; }

  std::string DaesangFileName;

 private:
  void emptyGrid();
  // Imports records_ of the layout read, from the first up to the first with an empty account.
  void importRecords();
  void importRecord(std::size_t number, const PayeeRecord& record);

  Tdm& dm_;
  LogFunction log_;
  std::vector<GridRow> grid_;
  std::vector<std::string> DaesangList_;
  std::vector<PayeeRecord> records_;
};

}  // namespace kovo::payee
