#include "server/app/server_core.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "server/core/busy_flags.h"
#include "server/database/connect_db.h"
#include "server/protocol/whole_number.h"

namespace kovo::app {
namespace {

constexpr int kDailyClockMs = 1000;
constexpr int kAliveCheckMs = 180 * 1000;

// A number column read as an integer: NULL or empty is 0, anything but a whole number is an
// error that ends the step reading it.
int IntegerColumn(const db::Result& row, std::string_view name) {
  const std::string value = row.value(name);
  if (value.empty()) return 0;
  const auto number = protocol::ParseWholeNumber(value);
  if (!number || *number < INT_MIN || *number > INT_MAX) {
    throw db::Error("'" + value + "' is not a valid integer value");
  }
  return static_cast<int>(*number);
}

}  // namespace

std::string BuiltInCaption() {
  return "KovoServer V3.1 - 하로빈 주식회사 실시간 전자 결제 시스템(서버)"_cp949;
}

std::string MainCaption(const std::string& NorvaID) {
  return "KovoServer V3.1 - 하로빈 주식회사 실시간 전자 결제 시스템(서버)  [ "_cp949 + NorvaID +
         " ] ";
}

ServerCore::ServerCore(QObject* parent)
    : QObject(parent), log_(settings_), receivedFiles_(log_, settings_) {
  Timer1.setInterval(kDailyClockMs);
  SendTimer.setSingleShot(true);
  chkAliveTimer.setInterval(kAliveCheckMs);
}

ServerCore::~ServerCore() = default;

void ServerCore::Start(ServerScreen& screen) {
  if (state_ != State::kCreated) return;
  state_ = State::kStarting;

  // Message numbering stays busy from step 4 to step 16, and is freed on every way out.
  std::optional<BusyFlagHold> numberingBusy;

  // A step returns false when start-up ends there without an error; most always go on.
  using Step = std::function<bool()>;
  const auto goesOn = [](std::function<void()> work) -> Step {
    return [work = std::move(work)] {
      work();
      return true;
    };
  };
  const std::pair<int, Step> steps[] = {
      {1, goesOn([&] { ComputeSettingsFilePath(); })},
      {2, [&] { return ConnectDatabase(screen); }},
      {3, goesOn([&] { screen.HideLoginPanel(); })},
      // Nothing else takes the flag this early; if something did, it keeps what it holds.
      {4, goesOn([&] {
         if (gbDescLock.TryTake()) numberingBusy.emplace(gbDescLock);
       })},
      {5, goesOn([&] { SetProgramFolderAndDay(); })},
      {6, goesOn([&] { CreateLists(); })},
      {7, goesOn([&] { LogStartBanner(); })},
      {8, goesOn([&] { ReadNetworkConfig(screen); })},
      {9, goesOn([&] { LoadTradingBanks(); })},
      {10, goesOn([&] { ShowBankGrid(screen); })},
      {11, goesOn([&] { ReadOptions(); })},
      {12, goesOn([&] { ResetBankDay(); })},
      {13, goesOn([&] { OpenListeners(); })},
      {14, goesOn([&] { ResetCounters(); })},
      {15, goesOn([&] { CreateSendQueue(); })},
      // Qt's tool tips keep their own timing; only the numbering flag is left of this step.
      {16, goesOn([&] { numberingBusy.reset(); })},
      {17, goesOn([&] { ReadOptionSection(); })},
      {18, goesOn([&] { SendOpenAll(); })},
      {19, goesOn([&] { screen.ShowStatusPanel(0, "TKVSERVER"); })},
      {20, goesOn([&] { ArmSendTimer(); })},
      {21, goesOn([&] { settings_.gbSmsID.clear(); })},
      {22, goesOn([&] { screen.Minimise(); })},
      {23, goesOn([&] { ClearCurrentRecvFiles(); })},
  };

  std::optional<std::string> error;
  for (const auto& [number, step] : steps) {
    try {
      if (step()) continue;
    } catch (const std::exception& raised) {
      error = raised.what();
    }
    failedStep_ = number;
    break;
  }
  // Free before any box is shown: numbering must not wait for the operator.
  numberingBusy.reset();
  if (failedStep_ != 0) {
    state_ = State::kStartEnded;
    // As the class library would: the error's text in a box, and start-up ends here.
    if (error) dialogs().message(*error);
    return;
  }
  state_ = State::kRunning;
  StartDailyClock();
}

void ServerCore::ComputeSettingsFilePath() { settingsFilePath_ = configIniPath(); }

bool ServerCore::ConnectDatabase(ServerScreen& screen) {
  if (database::ConnectDB(database_.Mydb1(), "")) return true;
  if (screen.RunDatabaseSettings()) return true;
  dialogs().message(
      "데이타 베이스에 연결 되지 않습니다. 환경설정 확인후 프로그램을 재 시작하세요."_cp949);
  return false;
}

void ServerCore::SetProgramFolderAndDay() {
  const std::string folder = programFolder();
  settings_.gbExePath = folder.ends_with('/') ? folder : folder + "/";
  settings_.gbToday = todayText();
}

void ServerCore::CreateLists() {
  BankList.Clear();
  RecvList.clear();
  ClientAlertList.clear();
  buffers = LinkBuffers{};
}

void ServerCore::LogStartBanner() { log_.AddLog(logging::kStartBanner); }

void ServerCore::ReadNetworkConfig(ServerScreen& screen) {
  db::Result row = database_.Mydb1().query("Select * from Config");
  if (!row.next()) {
    dialogs().message("환경설정이 되어 있지 않습니다.\r\n환경설정을 하신후 재시작 하십시요."_cp949);
    return;
  }
  ServerConfig config;
  config.NorvaID = row.value("NorvaID");
  config.ServerIP = row.value("ServerIP");
  config.Transport = IntegerColumn(row, "Transport");
  config.RecvPort = IntegerColumn(row, "RecvPort");
  config.Opt = row.value("Opt");
  config.TransTime = row.value("TransTime");
  config.RecvTime = row.value("RecvTime");
  config.Up_TransPort = IntegerColumn(row, "Up_TransPort");
  // The links take their address and ports from here when they open.
  config_ = std::move(config);
  settings_.gbCaption = MainCaption(config_.NorvaID);
  screen.ShowCaption(settings_.gbCaption);
}

void ServerCore::LoadTradingBanks() {
  // Joins with the bank records: LoadBankList, one TConfig per distinct row of table bank,
  // each with today's last deposit notice number.
}

void ServerCore::ShowBankGrid(ServerScreen& screen) {
  screen.ShowBankGridHeadings();
  screen.ShowBankStat();
}

void ServerCore::ReadOptions() {
  // Joins with the options: ReadOptionsAtStartup fills the option variables, seeds the missing
  // rows of table opt and tells whether chkAliveTimer runs.
}

void ServerCore::ResetBankDay() {
  // Joins with the bank records: today's STARTCMS rows 'N' for every bank whose service is not
  // "VAS", and those banks' last notice numbers of today reloaded.
}

void ServerCore::OpenListeners() {
  // Joins with the links: the upstream receive listener on config().RecvPort, then the client
  // listener on config().Up_TransPort.
}

void ServerCore::ResetCounters() {
  SentCount = 0;
  RecvCount = 0;
}

void ServerCore::CreateSendQueue() { SendQueue_.Clear(); }

void ServerCore::ReadOptionSection() {
  // Joins with the options: ReadOptionSection(IniFile(settingsFilePath()), settings()) reads
  // gbCLIENT_NOTI_TIME and gbSEND_SOCK_TIME from section OPTION.
  if (settings_.gbCLIENT_NOTI_TIME > 0) {
    const int seconds = std::min(settings_.gbCLIENT_NOTI_TIME, INT_MAX / 1000);
    ClientMsgTimer.setInterval(seconds * 1000);
    ClientMsgTimer.start();
  } else {
    ClientMsgTimer.stop();
  }
}

void ServerCore::SendOpenAll() {
  // Joins with the daily clock's control messages: the business-open message 0800100 queued
  // for every bank record.
}

// The send link installs the rule: it arms SendTimer when messages wait and the link is closed.
void ServerCore::ArmSendTimer() { SendQueue_.ApplyArmingRule(); }

void ServerCore::ClearCurrentRecvFiles() { receivedFiles_.ClearCurrentRecvFiles(); }

void ServerCore::StartDailyClock() { Timer1.start(); }

bool ServerCore::ConfirmClose(const ServerScreen& screen) {
  const std::string title = "프로그램종료"_cp949;
  if (dialogs().ask("프로그램을 종료 하시겠습니까?"_cp949, title, DialogButtons::kYesNo) !=
      DialogAnswer::kYes) {
    return false;
  }
  if (screen.ConnectedUserCount() > 0 &&
      dialogs().ask("연결된 사용자의 모든 작업이 중지됩니다. 종료 하시겠습니까?"_cp949, title,
                    DialogButtons::kYesNo) != DialogAnswer::kYes) {
    return false;
  }
  return true;
}

void ServerCore::ShutDown() {
  if (state_ == State::kClosed) return;
  state_ = State::kClosed;
  CloseClientListener();  // 3
  FreePersonList();       // 4
  StopTimers();           // 5
  ResetBankDay();         // 6: today's STARTCMS rows 'N' again
  BankList.Clear();       // 7
  ClientAlertList.clear();
  RecvList.clear();  // 8
  // 9: written to the daily file before AddLog returns.
  log_.AddLog(logging::kEndBanner);
  SendQueue_.Clear();  // 10: messages still waiting are dropped; their rows keep SR_Flag '1'
  database_.Mydb1().disconnect();
  database_.MybackupDB().disconnect();  // 11
  CloseLinks();
}

void ServerCore::CloseClientListener() {
  // Joins with the client link: close the client listener (every client connection drops).
}

void ServerCore::FreePersonList() {
  // Joins with the client link: free every TPerson of PersonList and empty it.
}

// Timer1 as the close asks, and the other four with it, so that nothing fires on the lists
// emptied below.
void ServerCore::StopTimers() {
  for (QTimer* timer : {&Timer1, &SendTimer, &chkAliveTimer, &ClientMsgTimer, &AutoSendTimer}) {
    timer->stop();
  }
}

void ServerCore::CloseLinks() {
  // Joins with the links: the upstream receive listener and the send link close here, so no
  // socket event arrives after the lists are gone.
}

}  // namespace kovo::app
