/*
 * Holds the two menu tables, the main menu bar and the running log's pop-up, and turns either one
 * into Qt menus. Each MenuEntry gives a submenu path, a caption, an optional command and a hidden
 * flag. build walks a table in order: it makes each submenu on its first mention, adds a separator
 * where the caption equals kSeparator, and adds an action for every other entry, disabled when the
 * entry has no command. Each enabled action calls the ChooseCommand it was given with its own
 * MenuCommand.
 */
#include "server/window/operator_menus.h"

#include <QAction>
#include <array>
#include <map>
#include <string>

namespace kovo::window {
namespace {

using C = app::MenuCommand;
// A hidden entry is still built but is not shown, so its action exists in the menu.
constexpr bool kHidden = true;
constexpr std::string_view kBar = "|";

// clang-format off
constexpr std::array kMainMenu = {
    MenuEntry{"환경설정",           "네트워크 설정",                  C::kNetworkConfig},
    MenuEntry{"환경설정",           "거래은행 설정",                  C::kTradeBanks},
    MenuEntry{"환경설정",           "거래처 설정",                    C::kPayees},
    MenuEntry{"환경설정",           "사용자 설정",                    C::kUsers},
    MenuEntry{"환경설정",           "옵션 설정",                      C::kOptions},
    MenuEntry{"",                   kBar,                             std::nullopt},
    MenuEntry{"코드설정",           "은행코드",                       C::kBankCodes},
    MenuEntry{"코드설정",           "불능코드",                       C::kFailureCodes},
    MenuEntry{"코드설정",           "보안카드",                       C::kSecurityCards},
    MenuEntry{"",                   kBar,                             std::nullopt},
    MenuEntry{"업  무",             "개시전문 보내기",                C::kOpenBusinessDay},
    MenuEntry{"업  무",             "종료전문 보내기",                C::kCloseBusinessDay},
    MenuEntry{"업  무>가상계좌",    "재개시(국민) 전송",              C::kVirtualAccountRestart},
    MenuEntry{"업  무>가상계좌",    "장애통보(농협,국민,신한) 전송",  C::kFailureNotices},
    MenuEntry{"",                   kBar,                             std::nullopt},
    MenuEntry{"데이타베이스 관리",  "테이타베이스 설정",              C::kDatabaseSettings},
    MenuEntry{"데이타베이스 관리",  "자료삭제",                       C::kDeleteByDate},
    MenuEntry{"데이타베이스 관리",  "OPTIMIZER",                      C::kTableMaintenance},
    MenuEntry{"",                   kBar,                             std::nullopt},
    MenuEntry{"",                   "프로그램 종료",                  C::kCloseProgram},
};

// In the pop-up table kPayees, kDatabaseKind, kBackup, kRestore and kPayeeMigration are built
// hidden, and "옵션설정" sits at the top level rather than under "환경설정".
constexpr std::array kPopupMenu = {
    MenuEntry{"환경설정",           "네트웍설정",                     C::kNetworkConfig},
    MenuEntry{"환경설정",           "거래은행설정",                   C::kTradeBanks},
    MenuEntry{"환경설정",           "거래처설정",                     C::kPayees, kHidden},
    MenuEntry{"환경설정",           "사용자설정",                     C::kUsers},
    MenuEntry{"",                   "옵션설정",                       C::kOptions},
    MenuEntry{"코드설정",           "은행코드",                       C::kBankCodes},
    MenuEntry{"코드설정",           "불능코드",                       C::kFailureCodes},
    MenuEntry{"코드설정",           "보안카드",                       C::kSecurityCards},
    MenuEntry{"",                   kSeparator,                       std::nullopt},
    MenuEntry{"",                   "개시전문",                       C::kOpenBusinessDay},
    MenuEntry{"",                   "종료전문",                       C::kCloseBusinessDay},
    MenuEntry{"",                   kSeparator,                       std::nullopt},
    MenuEntry{"",                   "데이터베이스 선택",              C::kDatabaseKind, kHidden},
    MenuEntry{"데이터베이스 관리",  "데이터베이스 설정",              C::kDatabaseSettings},
    MenuEntry{"데이터베이스 관리",  "자료 삭제",                      C::kDeleteByDate},
    MenuEntry{"데이터베이스 관리",  "OPTIMIZER",                      C::kTableMaintenance},
    MenuEntry{"데이터베이스 관리",  "자료 백업",                      C::kBackup, kHidden},
    MenuEntry{"데이터베이스 관리",  "자료 복구",                      C::kRestore, kHidden},
    MenuEntry{"데이터베이스 관리",  "MIGRATION",                      C::kPayeeMigration, kHidden},
    MenuEntry{"",                   kSeparator,                       std::nullopt},
    MenuEntry{"",                   "종료",                           C::kCloseFromPopup},
};
// clang-format on

QString utf8(std::string_view text) {
  // The size is passed explicitly because a string_view need not end in a null.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One template serves QMenuBar and QMenu, since both offer addMenu(QString) and take actions.
template <typename Top>
void build(Top& top, std::span<const MenuEntry> entries, const ChooseCommand& choose) {
  // Keyed on the full path text, so entries with equal paths share one submenu even when they are
  // not next to each other in the table.
  std::map<std::string_view, QMenu*> submenus;
  // The submenu at `path`, made (with the ones above it) on first use, so the menus keep the
  // order in which their entries first come.
  const auto submenu = [&](auto& self, std::string_view path) -> QMenu* {
    if (const auto found = submenus.find(path); found != submenus.end()) return found->second;
    // The last joint splits the path into a parent and the leaf's caption; the recursive self call
    // finds or makes the parent first, so a path with one joint hangs its child under a top-level
    // submenu.
    const std::size_t joint = path.rfind(kSubmenuJoint);
    QMenu* made = joint == std::string_view::npos
                      ? top.addMenu(utf8(path))
                      : self(self, path.substr(0, joint))->addMenu(utf8(path.substr(joint + 1)));
    // Stored so that later entries of the same path reuse this menu.
    submenus.emplace(path, made);
    return made;
  };
  for (const MenuEntry& entry : entries) {
    // An empty submenu puts the entry on the top itself: "프로그램 종료" lands directly on the menu bar.
    QWidget* container =
        entry.submenu.empty() ? static_cast<QWidget*>(&top) : submenu(submenu, entry.submenu);
    if (entry.caption == kSeparator) {
      // The separator is owned by its container and is freed with it.
      auto* separator = new QAction(container);
      separator->setSeparator(true);
      container->addAction(separator);
      continue;
    }
    auto* action = new QAction(utf8(entry.caption), container);
    action->setVisible(!entry.hidden);
    if (entry.command) {
      const app::MenuCommand command = *entry.command;
      // The container is the connection's context, so the connection ends with the menu; choose
      // and command are captured by value, so each lambda holds its own copy.
      QObject::connect(action, &QAction::triggered, container,
                       [choose, command] { choose(command); });
    } else {
      // An entry without a command stays in the menu, greyed out.
      action->setEnabled(false);
    }
    container->addAction(action);
  }
}

}  // namespace

// Both tables are constexpr, so these spans stay valid for the program's whole run.
std::span<const MenuEntry> MainMenuEntries() { return kMainMenu; }
std::span<const MenuEntry> PopupMenuEntries() { return kPopupMenu; }

// Both overloads lead to the same template, one for the bar and one for a pop-up.
void BuildMenu(QMenuBar& bar, std::span<const MenuEntry> entries, const ChooseCommand& choose) {
  build(bar, entries, choose);
}

void BuildMenu(QMenu& menu, std::span<const MenuEntry> entries, const ChooseCommand& choose) {
  build(menu, entries, choose);
}

}  // namespace kovo::window
