/*
 * Carries out the tool's three buttons over the data module's connection, keeping the grid rows
 * (grid_), the file's records (records_) and the payee list lines (DaesangList_). Loading a file
 * reads it, lists records up to the first blank name, then inserts each record until the first
 * empty account, marking each row saved or failed. Reading the table replaces the grid with one
 * row per table row.
 */
#include "payee_import/payee_import_tool.h"

#include <QDir>
#include <exception>
#include <utility>

#include "payee_import/daesang_statements.h"
#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::payee {
namespace {

const std::string& savedText() {
  static const std::string text = "저장 성공"_cp949;
  return text;
}

const std::string& failedText() {
  static const std::string text = "저장 실패"_cp949;
  return text;
}

}  // namespace

PayeeImportTool::PayeeImportTool(Tdm& dm, LogFunction log) : dm_(dm), log_(std::move(log)) {
  emptyGrid();
}

void PayeeImportTool::FormCreate() {
  DaesangList_.clear();
  dm_.db().disconnect();
  if (showLogin) showLogin();
}

void PayeeImportTool::FormClose() {
  DaesangList_.clear();
  records_.clear();
  dm_.db().disconnect();
}

// Emptying leaves one blank row rather than none.
void PayeeImportTool::emptyGrid() { grid_.assign(1, GridRow{}); }

std::uint64_t PayeeImportTool::ExecQuery(std::string_view sql) { return dm_.db().exec(sql); }

db::Result PayeeImportTool::OpenQuery(std::string_view sql) { return dm_.db().query(sql); }

void PayeeImportTool::btn_filereadClick() {
  emptyGrid();
  if (gridCleared) gridCleared();
  // data/ under the process's current directory, not the program's folder.
  const std::string startFolder = QDir::currentPath().toStdString() + "/data/";
  const std::optional<std::string> chosen = chooseFile ? chooseFile(startFolder) : std::nullopt;
  if (!chosen) return;
  DaesangFileName = *chosen;
  // Reached only when chooseFile returns an empty string.
  if (DaesangFileName.empty()) {
    dialogs().message("거래처정보 파일이 존재하지 않습니다."_cp949);
    return;
  }
  // DaesangList_ is cleared only by FormCreate and FormClose, so the count shown includes lines
  // from earlier loads. An unreadable file still gives kind 1 or 2, but with no records, so the
  // import adds no rows.
  const int kind = LoadDaesangFile();
  dialogs().message(std::to_string(DaesangList_.size()));
  if (kind == 1 || kind == 2) importRecords();
}

int PayeeImportTool::LoadDaesangFile() {
  PayeeFileContents contents = ReadPayeeFile(DaesangFileName, log_);
  records_ = std::move(contents.records);
  if (contents.kind == 0) return 0;
  for (const PayeeRecord& record : records_) {
    // The list stops at the first blank name, which may come before or after the import's stop at
    // the first empty account.
    if (Trim(record.name).empty()) break;
    DaesangList_.push_back(DaesangLine(record));
  }
  // The 54-byte layout shows the count here too, so such a file shows it twice.
  if (contents.kind == 2) dialogs().message(std::to_string(DaesangList_.size()));
  return contents.kind;
}

void PayeeImportTool::importRecords() {
  emptyGrid();
  for (std::size_t number = 1; number <= records_.size(); ++number) {
    const PayeeRecord& record = records_[number - 1];
    if (record.accountEmpty) {
      // The records after it are left out as the file format says; the log tells how many.
      if (number < records_.size()) {
        log_("payee import ended at record " + std::to_string(number) +
             " (empty account); records left out after it: " +
             std::to_string(records_.size() - number));
      }
      break;
    }
    // Record 1 reuses the blank row from emptyGrid; each later record appends one.
    if (grid_.size() < number) grid_.emplace_back();
    importRecord(number, record);
  }
}

void PayeeImportTool::importRecord(std::size_t number, const PayeeRecord& record) {
  GridRow& row = grid_[number - 1];
  row = {std::to_string(number),    FieldText(record.name),       FieldText(record.bankCode),
         FieldText(record.account), FieldText(record.residentNo), ""};
  // A record whose reading already found a fault is not inserted; it is marked failed and that
  // fault is logged.
  std::string fault = record.fault;
  if (fault.empty()) {
    try {
      ExecQuery(InsertDaesangSql(dm_.db(), record));
    } catch (const std::exception& error) {
      fault = error.what();
    }
  }
  row[5] = fault.empty() ? savedText() : failedText();
  if (!fault.empty()) log_("payee record " + std::to_string(number) + " not saved: " + fault);
}

void PayeeImportTool::btn_databasereadClick() {
  emptyGrid();
  if (gridCleared) gridCleared();
  db::Result rows;
  try {
    rows = OpenQuery(kSelectDaesang);
  } catch (const std::exception& error) {
    log_(std::string("payee table not read: ") + error.what());
    dialogs().message("자료를 검색하지 못하였습니다."_cp949);
    return;
  }
  if (rows.empty()) {
    dialogs().message("등록된 거래처정보가 없습니다."_cp949);
    return;
  }
  // The blank row is dropped only once the table has rows; 순번 counts from 1 as they arrive.
  grid_.clear();
  while (rows.next()) {
    grid_.push_back({std::to_string(grid_.size() + 1), rows.value("Name"), rows.value("Bankid"),
                     rows.value("bankno"), rows.value("ResidentNo"), ""});
  }
}

void PayeeImportTool::btn_databaseChgClick() {
  emptyGrid();
  try {
    // A failed disconnect is reported, yet the login still runs, and Connect disconnects again
    // first.
    dm_.db().disconnect();
  } catch (const std::exception&) {
    dialogs().message("데이터베이스가 정상적으로 종료되지 않았습니다."_cp949);
  }
  if (showLogin && showLogin()) {
    dialogs().message("데이터베이스에 정상적으로 접속하였습니다."_cp949);
  }
}

}  // namespace kovo::payee
