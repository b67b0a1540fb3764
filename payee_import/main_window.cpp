/*
 * Builds the main window's widgets and ties them to PayeeImportTool, which holds the grid rows and
 * does the file and database work. Each button hands its work to the tool, then ShowGrid copies
 * tool_.grid() into the table. The tool calls back through three functions set in the constructor:
 * chooseFile opens a file dialog, showLogin runs the login window, and gridCleared shows the
 * emptied grid before a pause. closed_ makes FormClose run once, whether the window closes through
 * a close event or through Terminate.
 */
#include "payee_import/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <thread>

#include "controls/desktop_keys.h"
#include "controls/house_style.h"
#include "controls/orvik_button.h"
#include "payee_import/login_window.h"
#include "platform/text.h"

namespace kovo::payee {
namespace {

// Turns the tool's cp949 text into a QString for display.
QString qs(const std::string& cp949) { return text::toQString(cp949); }

struct Column {
  const char* caption;  // UTF-8
  int width;
};
// Captions and widths of the grid columns; the array's size is PayeeImportTool::kColumns, so a
// longer list does not compile.
constexpr Column kColumns[PayeeImportTool::kColumns] = {{"순번", 44},      {"거래처명", 127},
                                                        {"은행코드", 55},  {"계좌번호", 151},
                                                        {"실명번호", 128}, {"비고", 104}};

controls::TOrvikButton* makeButton(const std::string& caption, const char* objectName) {
  auto* button = controls::NewHouseButton(qs(caption), objectName, controls::PressColor::kNotShown);
  button->setFixedSize(140, 28);
  return button;
}

}  // namespace

Tkv_Mainfrm::Tkv_Mainfrm(Tdm& dm, LogFunction log, QWidget* parent)
    : QWidget(parent), dm_(dm), tool_(dm, std::move(log)) {
  setObjectName(QStringLiteral("kv_Mainfrm"));
  buildControls();
  tool_.chooseFile = [this](const std::string& startFolder) -> std::optional<std::string> {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString::fromStdString(startFolder), QStringLiteral("dat file (*.dat)"));
    // A cancelled dialog gives an empty path, reported as nullopt; a chosen path is put into the
    // file system's 8-bit encoding with QFile::encodeName for the std::string file code.
    if (path.isEmpty()) return std::nullopt;
    return QFile::encodeName(path).toStdString();
  };
  tool_.showLogin = [this] { return runLogin(); };
  // Run by the tool right after it empties its grid: repaint draws the blank grid at once, because
  // the sleep that follows blocks the event loop.
  tool_.gridCleared = [this] {
    ShowGrid();
    grid->repaint();
    std::this_thread::sleep_for(pauseAfterClear_);
  };
  // Shows the one blank row the tool starts with.
  ShowGrid();
}

void Tkv_Mainfrm::buildControls() {
  setWindowTitle(QStringLiteral("kv_Mainfrm"));
  resize(622, 481);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* heading = new QLabel(qs(" ◎ 모 계 좌 설정"_cp949));
  heading->setObjectName(QStringLiteral("lb_heading"));
  heading->setStyleSheet(
      QStringLiteral("background-color: #34495F; color: white; font-weight: bold; padding: 8px;"));
  layout->addWidget(heading);

  grid = new QTableWidget(0, PayeeImportTool::kColumns);
  grid->setObjectName(QStringLiteral("grid"));
  QStringList headers;
  for (int column = 0; column < PayeeImportTool::kColumns; ++column) {
    headers << QString::fromUtf8(kColumns[column].caption);
    grid->setColumnWidth(column, kColumns[column].width);
  }
  grid->setHorizontalHeaderLabels(headers);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(grid, 1);

  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnl_bottom"));
  auto* buttons = new QHBoxLayout(panel);
  buttons->setContentsMargins(8, 8, 8, 8);
  btn_databaseChg = makeButton("데이터베이스 변경"_cp949, "btn_databaseChg");
  btn_fileread = makeButton("파일 -> DATABASE 저장"_cp949, "btn_fileread");
  btn_databaseread = makeButton("DATABASE -> 파일 저장"_cp949, "btn_databaseread");
  btn_close = makeButton("종 료"_cp949, "btn_close");
  for (controls::TOrvikButton* button :
       {btn_databaseChg, btn_fileread, btn_databaseread, btn_close}) {
    buttons->addWidget(button);
  }
  layout->addWidget(panel);

  connect(btn_databaseChg, &controls::TOrvikButton::OnClick, this,
          &Tkv_Mainfrm::btn_databaseChgClick);
  connect(btn_fileread, &controls::TOrvikButton::OnClick, this, &Tkv_Mainfrm::btn_filereadClick);
  connect(btn_databaseread, &controls::TOrvikButton::OnClick, this,
          &Tkv_Mainfrm::btn_databasereadClick);
  connect(btn_close, &controls::TOrvikButton::OnClick, this, &Tkv_Mainfrm::btn_closeClick);
  controls::ApplyDesktopKeys(*this);
}

void Tkv_Mainfrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (const QScreen* desktop = screen()) {
    // Centres the window on its screen's available area at each show; e.g. a 622×481 window on a
    // 1920×1040 area at (0,0) moves to (959−310, 519−240) = (649, 279).
    move(desktop->availableGeometry().center() - rect().center());
  }
}

void Tkv_Mainfrm::FormCreate() { tool_.FormCreate(); }

// Headless there is no operator, so confirm is clicked once and a refusal ends the program with
// code 1; on a desktop exec blocks until the window is accepted or 종료 ends the program. The result
// tells the tool whether it connected.
bool Tkv_Mainfrm::runLogin() {
  Tkv_login_frm login(dm_, this);
  login.onTerminate = [this] { Terminate(); };
  if (loginCreated) loginCreated(login);
  if (headless_) {
    login.btn_confirmClick();
    if (login.result() != QDialog::Accepted) Terminate(1);
  } else {
    login.exec();
  }
  return login.result() == QDialog::Accepted;
}

void Tkv_Mainfrm::btn_filereadClick() {
  tool_.btn_filereadClick();
  ShowGrid();
}

void Tkv_Mainfrm::btn_databasereadClick() {
  tool_.btn_databasereadClick();
  ShowGrid();
}

void Tkv_Mainfrm::btn_databaseChgClick() {
  tool_.btn_databaseChgClick();
  ShowGrid();
}

void Tkv_Mainfrm::btn_closeClick() { close(); }

// terminated_ and exitCode_ let main return the code when no event loop runs yet, as
// QCoreApplication::exit has no effect before exec starts.
void Tkv_Mainfrm::Terminate(int exitCode) {
  terminated_ = true;
  exitCode_ = exitCode;
  close();
  if (!closed_) {
    // A window never shown gets no close event.
    closed_ = true;
    tool_.FormClose();
  }
  QCoreApplication::exit(exitCode);
}

// FormClose runs on the first close only; Terminate may already have run it.
void Tkv_Mainfrm::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    tool_.FormClose();
  }
  event->accept();
}

void Tkv_Mainfrm::ShowGrid() {
  const std::vector<PayeeImportTool::GridRow>& rows = tool_.grid();
  // Updates are paused so the table is redrawn once, not cell by cell; clearContents deletes the
  // old items, and cells whose text is empty get no item.
  grid->setUpdatesEnabled(false);
  grid->clearContents();
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    for (int column = 0; column < PayeeImportTool::kColumns; ++column) {
      const std::string& cell =
          rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      if (cell.empty()) continue;
      auto* item = new QTableWidgetItem(qs(cell));
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      grid->setItem(row, column, item);
    }
  }
  grid->setUpdatesEnabled(true);
}

}  // namespace kovo::payee
