/*
 * Builds a modal Qt dialog over a RecordEditor and keeps the widgets in step with it. The
 * constructor opens the editor, then lays out the toolbar, the optional master combo, the grid
 * panel and the entry panel from the RecordTable. Each button handler calls the editor, then
 * repaints: ShowRows redraws the grid and entries, and ShowState sets which controls are enabled
 * and redraws the entries. showing_ is set while the window writes into its own widgets, so the
 * signal handlers ignore those changes instead of feeding them back into the editor. Account
 * entries are also routed through eventFilter, which filters their keys and checks them when they
 * lose focus.
 */
#include "admin/master_data/record_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "admin/forms/enter_moves_focus.h"
#include "admin/forms/house_window.h"
#include "admin/forms/input_limits.h"
#include "admin/forms/show_modal.h"
#include "admin/forms/window_keys.h"
#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::admin {
namespace {

// Texts from the table description are UTF-8; object names are read as Latin-1.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), text.size()); }
QString Latin(std::string_view text) { return QString::fromLatin1(text.data(), text.size()); }

}  // namespace

RecordWindow::RecordWindow(const RecordTable& table, TableWindowContext context, QWidget* parent)
    : QDialog(parent), editor_(table, context) {
  setObjectName(Latin(table.objectName));
  // Open must run before buildControls, because the master combo and the look-up combos are filled
  // from what it reads.
  editor_.Open();
  buildControls();
  ShowRows();
  ShowState();
}

void RecordWindow::buildControls() {
  const RecordTable& table = editor_.table();
  setFont(HouseFont(font()));
  setWindowTitle(Utf8(table.caption));
  setModal(true);
  auto* layout = new QVBoxLayout(this);

  auto* toolbar = new QHBoxLayout;
  btn_Insert = MakeToolButton(Utf8(table.insertCaption), "btn_Insert");
  btn_Edit = MakeToolButton(Utf8("수 정"), "btn_Edit");
  btn_Delete = MakeToolButton(Utf8("삭 제"), "btn_Delete");
  btn_Save = MakeToolButton(Utf8("저 장"), "btn_Save");
  btn_Cancel = MakeToolButton(Utf8("취 소"), "btn_Cancel");
  QPushButton* spacer = MakeToolButton(Utf8("가나     "), "btn_Spacer");
  spacer->setEnabled(false);
  btn_Exit = MakeToolButton(Utf8("닫 기"), "btn_Exit");
  for (QPushButton* button :
       {btn_Insert, btn_Edit, btn_Delete, btn_Save, btn_Cancel, spacer, btn_Exit}) {
    toolbar->addWidget(button);
  }
  toolbar->addStretch(1);
  layout->addLayout(toolbar);
  connect(btn_Insert, &QPushButton::clicked, this, &RecordWindow::InsertClick);
  connect(btn_Edit, &QPushButton::clicked, this, &RecordWindow::EditClick);
  connect(btn_Delete, &QPushButton::clicked, this, &RecordWindow::DeleteClick);
  connect(btn_Save, &QPushButton::clicked, this, &RecordWindow::SaveClick);
  connect(btn_Cancel, &QPushButton::clicked, this, &RecordWindow::CancelClick);
  connect(btn_Exit, &QPushButton::clicked, this, &RecordWindow::ExitClick);

  if (table.master != nullptr) {
    masterList = new QComboBox;
    masterList->setObjectName(Latin(table.master->objectName));
    for (const LookupItem& item : editor_.MasterItems()) {
      masterList->addItem(Display(item.display));
    }
    // The index is set before the signal is connected, so the starting selection does not call
    // SelectMaster a second time.
    masterList->setCurrentIndex(editor_.masterIndex());
    connect(masterList, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (showing_) return;
      // On a database error the message is shown, and the grid is still repainted from whatever
      // rows the editor now holds.
      try {
        editor_.SelectMaster(index);
      } catch (const db::Error& error) {
        dialogs().message(error.what());
      }
      ShowRows();
      ShowState();
    });
    layout->addWidget(masterList);
  }

  pnl_grid = new QWidget;
  pnl_grid->setObjectName(QStringLiteral("pnl_grid"));
  auto* gridLayout = new QVBoxLayout(pnl_grid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  grid = new QTableWidget(0, static_cast<int>(table.grid.size()));
  grid->setObjectName(QStringLiteral("grid"));
  QStringList titles;
  for (std::size_t i = 0; i < table.grid.size(); ++i) {
    titles << Utf8(table.grid[i].title);
    grid->setColumnWidth(static_cast<int>(i), table.grid[i].width);
  }
  grid->setHorizontalHeaderLabels(titles);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->setDefaultSectionSize(21);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  gridLayout->addWidget(grid);
  layout->addWidget(pnl_grid, 1);
  // Only the new row argument is used; SetCurrent followed by ShowEntries makes the entry panel
  // follow the grid while browsing.
  connect(grid, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (showing_) return;
    if (editor_.editing()) {
      // The row being edited stays the current one (the bank-code grid is not disabled).
      showing_ = true;
      grid->setCurrentCell(editor_.current(), 0);
      showing_ = false;
      return;
    }
    editor_.SetCurrent(row);
    ShowEntries();
  });

  pnl_entry = new QWidget;
  pnl_entry->setObjectName(QStringLiteral("pnl_entry"));
  auto* form = new QGridLayout(pnl_entry);
  auto* enter = new EnterMovesFocus(this);
  int row = 0;
  // Each entry takes one form row, with its label in column 0 and its control in column 1, in the
  // order of table.entries.
  for (const EntryControl& entry : table.entries) {
    QWidget* control = makeEntry(entry);
    form->addWidget(new QLabel(Utf8(entry.label)), row, 0);
    form->addWidget(control, row, 1);
    ++row;
    // The account entry moves on by its own key filter.
    if (entry.enterMovesOn && entry.kind != EntryKind::kAccountNumber) enter->watch(control);
  }
  layout->addWidget(pnl_entry);
  ApplyWindowKeys(*this, *btn_Exit);
  setMinimumWidth(560);
  resize(640, 480);
}

// The lambdas below keep a reference to the EntryControl inside table.entries, so the RecordTable
// must outlive the window.
QWidget* RecordWindow::makeEntry(const EntryControl& entry) {
  QWidget* control = nullptr;
  const std::string column(entry.column);
  switch (entry.kind) {
    case EntryKind::kLookup: {
      auto* list = new QComboBox;
      // Combo index i matches LookupItems(...)[i], because both follow the same order; the handler
      // relies on this to map an index back to a key.
      for (const LookupItem& item : editor_.LookupItems(*entry.lookup)) {
        list->addItem(Display(item.display));
      }
      connect(list, &QComboBox::currentIndexChanged, this, [this, &entry](int index) {
        // Index -1 occurs when ShowEntries finds no item for the value, and it must not overwrite
        // the editor's value.
        if (showing_ || index < 0) return;
        editor_.SetValue(entry.column,
                         editor_.LookupItems(*entry.lookup)[static_cast<std::size_t>(index)].key);
      });
      control = list;
      break;
    }
    case EntryKind::kCheckBox: {
      auto* box = new QCheckBox;
      connect(box, &QCheckBox::toggled, this, [this, &entry](bool on) {
        if (!showing_) {
          editor_.SetValue(entry.column,
                           std::string(on ? entry.checkedValue : entry.uncheckedValue));
        }
      });
      control = box;
      break;
    }
    default: {
      auto* edit = new QLineEdit;
      // Numeric columns accept only digits up to the column width; other columns are limited by
      // byte count, the unit that Width reports.
      if (editor_.Numeric(column)) {
        AcceptOnlyDigits(*edit, editor_.Width(column));
      } else {
        LimitBytes(*edit, editor_.Width(column));
      }
      if (entry.kind == EntryKind::kUpperText || entry.kind == EntryKind::kUpperPassword) {
        ForceUpperCase(*edit);
      }
      if (entry.kind == EntryKind::kPassword || entry.kind == EntryKind::kUpperPassword) {
        edit->setEchoMode(QLineEdit::Password);
        // Character code 42 is '*', which gives the masking described for password entries.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
      }
      if (entry.kind == EntryKind::kAccountNumber) {
        // Registering the edit in accountEntries_ is what lets eventFilter tell it apart from
        // other watched objects.
        edit->installEventFilter(this);
        accountEntries_[edit] = &entry;
      }
      connect(edit, &QLineEdit::textChanged, this, [this, edit, &entry] {
        // Every change sends the whole text to the editor, which only takes it while editing.
        if (!showing_) editor_.SetValue(entry.column, text::fromQString(edit->text()));
      });
      control = edit;
      break;
    }
  }
  control->setObjectName(Latin(entry.objectName));
  // entries_ is the lookup used by ShowEntries, FocusFirstControl and entry(); a name missing from
  // it makes at() throw std::out_of_range.
  entries_[std::string(entry.objectName)] = control;
  return control;
}

void RecordWindow::ShowRows() {
  // Setting the row count and the current cell fire currentCellChanged; showing_ stops that
  // handler from calling SetCurrent midway.
  showing_ = true;
  const RecordTable& table = editor_.table();
  const TableRows& rows = editor_.rows();
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    for (std::size_t column = 0; column < table.grid.size(); ++column) {
      grid->setItem(row, static_cast<int>(column),
                    new QTableWidgetItem(Display(editor_.GridText(row, table.grid[column]))));
    }
  }
  // With current -1 (no rows) no cell is selected.
  if (editor_.current() >= 0) grid->setCurrentCell(editor_.current(), 0);
  // The flag is cleared before ShowEntries, which sets and clears it again itself.
  showing_ = false;
  ShowEntries();
}

// Exit is disabled while editing, so the button cannot close the window mid-edit. A grid not on
// its own panel stays enabled, and the currentCellChanged handler snaps it back instead.
void RecordWindow::ShowState() {
  const bool editing = editor_.editing();
  for (QPushButton* button : {btn_Insert, btn_Edit, btn_Delete, btn_Exit}) {
    button->setEnabled(!editing);
  }
  btn_Save->setEnabled(editing);
  btn_Cancel->setEnabled(editing);
  pnl_entry->setEnabled(editing);
  if (editor_.table().gridOnOwnPanel) pnl_grid->setEnabled(!editing);
  if (masterList != nullptr) masterList->setEnabled(!editing);
  ShowEntries();
}

void RecordWindow::ShowEntries() {
  showing_ = true;
  for (const EntryControl& entry : editor_.table().entries) {
    QWidget* control = entries_.at(std::string(entry.objectName));
    const std::string value = editor_.EntryValue(entry);
    if (auto* list = qobject_cast<QComboBox*>(control)) {
      // Finds the item whose key equals the value; for example, keys "01", "02", "03" with value
      // "03" select index 2, and a value matching no key clears the combo to -1.
      const std::vector<LookupItem>& items = editor_.LookupItems(*entry.lookup);
      const auto found = std::find_if(items.begin(), items.end(),
                                      [&](const LookupItem& item) { return item.key == value; });
      list->setCurrentIndex(found == items.end() ? -1 : static_cast<int>(found - items.begin()));
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
      // Only an exact match with checkedValue checks the box; any other value, including "", shows
      // it unchecked.
      box->setChecked(value == entry.checkedValue);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      edit->setText(Display(value));
    }
  }
  showing_ = false;
}

void RecordWindow::FocusFirstControl() {
  const std::string_view first = editor_.table().firstControl;
  // An empty firstControl leaves the focus where it is.
  if (!first.empty()) entries_.at(std::string(first))->setFocus();
}

void RecordWindow::InsertClick() {
  editor_.Insert();
  ShowState();
  FocusFirstControl();
}

void RecordWindow::EditClick() {
  editor_.Edit();
  ShowState();
  FocusFirstControl();
}

void RecordWindow::DeleteClick() {
  editor_.Delete();
  // ShowRows runs because the delete may have changed and reloaded the rows.
  ShowRows();
  ShowState();
}

void RecordWindow::SaveClick() {
  // An account entry left by clicking Save has only a queued check at this point; running it first
  // makes the check happen before Save. std::exchange then clears the pending pointer, so the
  // queued call does nothing.
  CheckLeftAccount();
  const bool wasEditing = editor_.editing();
  editor_.Save();
  // The grid is rebuilt only when Save ended the edit; a refused check keeps the row in edit, and
  // only the state is repainted.
  if (wasEditing && !editor_.editing()) ShowRows();
  ShowState();
}

void RecordWindow::CancelClick() {
  editor_.Cancel();
  // With editing now false, ShowState's ShowEntries shows the current row's stored values again.
  ShowState();
}

void RecordWindow::ExitClick() { accept(); }

bool RecordWindow::eventFilter(QObject* watched, QEvent* event) {
  const auto account = accountEntries_.find(watched);
  // Objects that are not account entries get the default handling.
  if (account == accountEntries_.end()) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Return or Enter moves to the next control and is consumed, so the edit never sees it.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
    const QString typed = key->text();
    // Keys without a character (arrows, Delete) and shortcuts edit as usual.
    if (typed.size() == 1 && (typed[0] >= u' ' || typed[0] == u'\b') &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      const char16_t c = typed[0].unicode();
      // Characters above 0x7F are refused before the narrowing cast. For example, '7' passes,
      // while a letter is refused, and the message shows once per key. Returning true drops the
      // key.
      if (c > 0x7F || !RecordEditor::AccountKeyAccepted(static_cast<char>(c))) {
        dialogs().message("숫자만 입력할수 있습니다"_cp949);
        return true;
      }
    }
  } else if (event->type() == QEvent::FocusOut && editor_.editing()) {
    // Checked once the focus has moved on, or first thing when the move was a click on Save.
    pendingAccount_ = account->second;
    QTimer::singleShot(0, this, &RecordWindow::CheckLeftAccount);
  }
  return QDialog::eventFilter(watched, event);
}

void RecordWindow::CheckLeftAccount() {
  const EntryControl* entry = std::exchange(pendingAccount_, nullptr);
  // Nothing happens when no entry is pending, or when editing ended before the queued call ran
  // (for example, after Cancel).
  if (entry == nullptr || !editor_.editing()) return;
  editor_.AccountEntryLeft(*entry);
  ShowEntries();
}

void ShowMasterDataWindow(MasterTable table, const TableWindowContext& context, QWidget* parent) {
  ShowModal<RecordWindow>(parent, MasterTableDescription(table), context);
}

}  // namespace kovo::admin
