#pragma once
// The search panel of the backup, restore and delete windows: the group list, the two date
// pickers and the run button.

#include <QDate>
#include <QWidget>
#include <array>
#include <span>
#include <string_view>

class QComboBox;
class QDateEdit;

namespace kovo::controls {
class TOrvikButton;
}

namespace kovo::admin {

struct DateRangePanelTexts {
  std::string_view groupLabel;                // "백업자료 선택"
  std::span<const std::string_view> groups;   // the items of the list, in order
  std::array<std::string_view, 2> runButton;  // the button's two caption lines
};

// Enter in the list or a picker moves on to the next control, ending at the run button. The
// pickers show a short date and give only their date to the run.
class DateRangePanel : public QWidget {
  Q_OBJECT

 public:
  DateRangePanel(const DateRangePanelTexts& texts, QWidget* parent = nullptr);

  // Both pickers to `day`.
  void setDates(const QDate& day);
  QDate from() const;
  QDate to() const;
  int group() const;
  // Selects the first group and gives the list the focus.
  void selectFirstGroup();
  // While a run goes on nothing can be changed or started.
  void setRunning(bool running);

  QComboBox* cmb_dataname = nullptr;
  QDateEdit* dtpkr_from = nullptr;
  QDateEdit* dtpkr_to = nullptr;
  controls::TOrvikButton* btn_search = nullptr;
};

}  // namespace kovo::admin
