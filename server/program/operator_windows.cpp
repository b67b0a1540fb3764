#include "server/program/operator_windows.h"

namespace kovo::program {

void SetOperatorWindows(window::TFrmMain& main) {
  // One line per window as it is built, for example:
  //   main.SetWindowOpener(app::OperatorWindow::kBankCodes, [&main] {
  //     admin::Tfrm_BankCode window(main.core(), &main);
  //     window.exec();
  //   });
  // The windows work on main.core(): its connections Mydb1 and MybackupDB, its statement
  // routines, its log and its shared settings.
  static_cast<void>(main);
}

}  // namespace kovo::program
