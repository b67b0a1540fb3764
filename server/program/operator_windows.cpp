/*
 * Joins each built operator window to a menu kind of the main window. Two tables map kinds to a
 * master-data table or to a maintenance function, and SetOperatorWindows registers one opener
 * lambda per row. The network, database-kind and options windows are hooked one by one. Each
 * opener builds its context from the ServerCore only when it runs.
 */
#include "server/program/operator_windows.h"

#include <functional>
#include <utility>

#include "admin/database_kind/database_kind_window.h"
#include "admin/maintenance_windows/maintenance_windows.h"
#include "admin/master_data/master_tables.h"
#include "admin/master_data/record_window.h"
#include "admin/network/network_config_window.h"
#include "admin/options/option_window.h"

namespace kovo::program {

namespace {

using app::OperatorWindow;
using MaintenanceWindow = bool (*)(const admin::MaintenanceContext&, QWidget*);

// The windows over one table of master data, by their menu kind.
struct MasterDataHook {
  OperatorWindow kind;
  admin::MasterTable table;
};
// A new master-data window needs only a row here with its menu kind and its table.
constexpr MasterDataHook kMasterData[] = {
    {OperatorWindow::kPayees, admin::MasterTable::kPayees},
    {OperatorWindow::kBankCodes, admin::MasterTable::kBankCodes},
    {OperatorWindow::kFailureCodes, admin::MasterTable::kFailureCodes},
    {OperatorWindow::kUsers, admin::MasterTable::kUsers},
    {OperatorWindow::kTradeBanks, admin::MasterTable::kTradingBanks},
    {OperatorWindow::kSecurityCards, admin::MasterTable::kSecurityCards},
};

struct MaintenanceHook {
  OperatorWindow kind;
  MaintenanceWindow show;
};
constexpr MaintenanceHook kMaintenance[] = {
    {OperatorWindow::kBackup, admin::ShowBackupWindow},
    {OperatorWindow::kRestore, admin::ShowRestoreWindow},
    {OperatorWindow::kDeleteByDate, admin::ShowDeleteWindow},
    {OperatorWindow::kTableMaintenance, admin::ShowTableMaintenanceWindow},
};

}  // namespace

void SetOperatorWindows(window::TFrmMain& main) {
  app::ServerCore& core = main.core();
  // Holds only core's address, so each opening asks core for its database and log anew.
  const auto tableContext = [&core] {
    return admin::TableWindowContext{core.database(), core.log()};
  };

  for (const MasterDataHook& hook : kMasterData) {
    // The table is copied in, so the opener does not refer to the loop's hook.
    main.SetWindowOpener(hook.kind, [&main, tableContext, table = hook.table] {
      admin::ShowMasterDataWindow(table, tableContext(), &main);
    });
  }
  for (const MaintenanceHook& hook : kMaintenance) {
    main.SetWindowOpener(hook.kind, [&main, &core, show = hook.show] {
      show(admin::MaintenanceContext{core.database()}, &main);
    });
  }
  // A saved SERVERIP decides at once which peers the receive link serves.
  main.SetWindowOpener(OperatorWindow::kNetworkConfig, [&main, &core, tableContext] {
    admin::ShowNetworkConfigWindow(tableContext(), &main, [&core] { core.ReloadReceivePeers(); });
  });
  main.SetWindowOpener(OperatorWindow::kDatabaseKind, [&main, &core] {
    admin::ShowDatabaseKindWindow(core.settingsFilePath(), &main);
  });
  // Saved options take effect in the running server at once: its timers among them.
  main.SetWindowOpener(OperatorWindow::kOptions, [&main, &core] {
    // Two callbacks carry saved options into the running server: one calls ApplyClientNotiTime on
    // the client link, the other hands the minutes to ApplyAutoSendTime with AutoSendTimer.
    admin::ShowOptionWindow(
        admin::OptionWindowContext{
            core.database(), core.settings(), core.log(), core.settingsFilePath(),
            [&core] { core.clientLink().ApplyClientNotiTime(); },
            [&core](int minutes) { admin::ApplyAutoSendTime(core.AutoSendTimer, minutes); }},
        &main);
  });
}

}  // namespace kovo::program
