#include "server/app/server_core.h"

#include <chrono>
#include <climits>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "server/banks/load_bank_list.h"
#include "server/banks/reset_bank_day.h"
#include "server/core/busy_flags.h"
#include "server/core/options.h"
#include "server/database/connect_db.h"
#include "server/dispatch/install_handlers.h"
#include "server/protocol/whole_number.h"

namespace kovo::app {
namespace {

constexpr int kDailyClockMs = 1000;
// While start-up waits for the database, a log line a minute.
constexpr qint64 kDatabaseLogMs = 60000;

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

// A listening port from table config; one that no socket can have is an error of the step.
void CheckPort(const char* link, int port) {
  if (port < 0 || port > 65535) {
    throw std::runtime_error(std::string(link) + " port " + std::to_string(port) +
                             " is out of range");
  }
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
    : QObject(parent),
      log_(settings_),
      receivedFiles_(log_, settings_),
      numbering_(database_.Mydb1(), log_),
      bankServices_{database_, log_, SendQueue_, config_, numbering_},
      builders_(database_, log_, SendQueue_, config_, settings_),
      clientLink_(log_, settings_, config_),
      autoSms_(database_, log_, numbering_, builders_, config_),
      transferAnswerHandlers_(database_, log_, settings_, autoSms_),
      businessDayHandlers_(bankServices_, BankList, settings_,
                           [this] {
                             if (screen_ != nullptr) screen_->ShowBankStat();
                           }),
      noticeHandlers_(bankServices_, BankList, settings_, autoSms_),
      reRequestAnswerHandlers_(bankServices_),
      enquiryAnswerHandlers_(database_, log_, settings_,
                             [this](const std::string& caption, bool smsMember) {
                               if (screen_ == nullptr) return;
                               screen_->ShowCaption(caption);
                               screen_->ShowSmsMember(smsMember);
                             }),
      dispatcher_(database_, log_, settings_, clientLink_, receivedFiles_, SendQueue_),
      receiveLink_(log_, config_, dispatcher_),
      sendLink_(database_, log_, SendQueue_, settings_, config_),
      controlMessages_(bankServices_, BankList, [this] { KeepOwed(); }),
      retriedSends_(
          log_,
          [this](const SendRequest& request) {
            const bool built = CreatSendData(request);
            if (request.owed) KeepOwed();
            return built;
          },
          [this] { return running(); }),
      dayEndJobs_(bankServices_, BankList, retriedSends_),
      businessDayCommands_(database_, SendQueue_, controlMessages_, dayEndJobs_, retriedSends_) {
  // A connection that is lost and found again says so in the running log.
  const auto logLine = [this](const std::string& line) { log_.AddLog(line); };
  database_.Mydb1().setEventLog(logLine);
  database_.MybackupDB().setEventLog(logLine);
  dispatch::InstallTransferAnswerHandlers(dispatcher_, transferAnswerHandlers_);
  dispatch::InstallEnquiryAnswerHandlers(dispatcher_, enquiryAnswerHandlers_);
  dispatch::InstallBusinessDayHandlers(dispatcher_, businessDayHandlers_);
  dispatch::InstallNoticeHandlers(dispatcher_, noticeHandlers_);
  dispatch::InstallReRequestAnswerHandlers(dispatcher_, reRequestAnswerHandlers_);
  // What peers send under other services reaches the log within the receive link's bounds,
  // also when the batch drops it.
  dispatcher_.SetOtherServiceLog(receiveLink_.peerLog());
  // A socket timeout on the receive link starts the send link's timer.
  receiveLink_.SetSendTimerStarter([this] { sendLink_.Enable_SendTimer(); });
  Timer1.setInterval(kDailyClockMs);
  connect(&Timer1, &QTimer::timeout, this, [this] {
    if (dailyClock_) dailyClock_->Timer1Timer();
  });
}

ServerCore::~ServerCore() = default;

void ServerCore::Start(ServerScreen& screen) {
  if (state_ != State::kCreated) return;
  state_ = State::kStarting;
  screen_ = &screen;
  RunStartSteps(1);
}

void ServerCore::RunStartSteps(int first) {
  ServerScreen& screen = *screen_;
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
      // An object-service client may be reserving numbers right now: wait for it as the
      // numbering does (at most 2 s); if it still holds the flag, it keeps what it holds.
      {4, goesOn([&] {
         const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
         while (!gbDescLock.TryTake()) {
           if (std::chrono::steady_clock::now() >= deadline) return;
           std::this_thread::sleep_for(std::chrono::milliseconds(1));
         }
         numberingBusy.emplace(gbDescLock);
       })},
      {5, goesOn([&] { SetProgramFolderAndDay(); })},
      {6, goesOn([&] { CreateLists(); })},
      {7, goesOn([&] { LogStartBanner(); })},
      {8, goesOn([&] { ReadNetworkConfig(screen); })},
      {9, goesOn([&] { LoadTradingBanks(); })},
      {10, goesOn([&] { ShowBankGrid(screen); })},
      {11, goesOn([&] { ReadOptions(); })},
      {12, goesOn([&] { ResetBankDay(); })},
      {13, goesOn([&] {
         LogUnboundHandlers();
         ApplyLinkLimits();
         RecoverReceiveJournal();
         OpenListeners();
       })},
      // The links' counters start at 0 with the links and are never reset.
      {14, goesOn([] {})},
      {15, goesOn([&] { CreateSendQueue(); })},
      // Qt's tool tips keep their own timing; only the numbering flag is left of this step.
      {16, goesOn([&] { numberingBusy.reset(); })},
      {17, goesOn([&] { ReadOptionSection(); })},
      {18, goesOn([&] {
         SendOpenAll();
         ProcessRecoveredMessages();
       })},
      {19, goesOn([&] { screen.ShowStatusPanel(0, "TKVSERVER"); })},
      {20, goesOn([&] { ArmSendTimer(); })},
      {21, goesOn([&] { settings_.gbSmsID.clear(); })},
      {22, goesOn([&] { screen.Minimise(); })},
      {23, goesOn([&] { ClearCurrentRecvFiles(); })},
  };

  std::optional<std::string> error;
  for (const auto& [number, step] : steps) {
    if (number < first) continue;
    try {
      if (step()) continue;
    } catch (const std::exception& raised) {
      error = raised.what();
    }
    if (state_ == State::kWaitingForDatabase) return;
    failedStep_ = number;
    break;
  }
  // Free before any box is shown: numbering must not wait for the operator.
  numberingBusy.reset();
  if (failedStep_ != 0) {
    state_ = State::kStartEnded;
    StopLinks();
    if (journalFailed_) {
      programEndReason_ = "Start-up ended at step " + std::to_string(failedStep_) +
                          ", the program ends : " + error.value_or("");
      log_.AddLog(programEndReason_);
    }
    // As the class library would: the error's text in a box, and start-up ends here.
    if (error) dialogs().message(*error);
    if (!programEndReason_.empty()) emit programEndRequested();
    return;
  }
  state_ = State::kRunning;
  StartDailyClock();
  // From now on the event loop serves the links between statements.
  database_.HoldAfterBounds(true);
}

void ServerCore::ComputeSettingsFilePath() { settingsFilePath_ = configIniPath(); }

bool ServerCore::ConnectDatabase(ServerScreen& screen) {
  const IniFile config(settingsFilePath_);
  const std::string portProblem = database::DatabasePortProblem(config);
  if (!portProblem.empty()) settingsLog_.AddLog(portProblem);
  // Every statement of these connections runs on the links' thread: none may hold it long.
  const db::Bounds bounds = DatabaseBounds(ReadLinkLimits(config, settingsLog_));
  database_.Mydb1().setBounds(bounds);
  database_.MybackupDB().setBounds(bounds);
  std::optional<db::Error> refusal;
  if (database::ConnectDB(database_.Mydb1(), "", &refusal)) return true;
  if (screen.WaitsForDatabase()) {
    WaitForDatabase(refusal ? db::describe(*refusal) : std::string());
    return false;
  }
  if (screen.RunDatabaseSettings()) return true;
  dialogs().message(
      "데이타 베이스에 연결 되지 않습니다. 환경설정 확인후 프로그램을 재 시작하세요."_cp949);
  return false;
}

// The log's folder and day are set at once, so the lines reach the daily log meanwhile.
void ServerCore::WaitForDatabase(const std::string& refusal) {
  state_ = State::kWaitingForDatabase;
  SetProgramFolderAndDay();
  const db::Settings& db = database_.Mydb1().settings();
  log_.AddLog("Database not connected : " + db.user + "@" + db.host + ":" + db.port + "/" +
              db.database + " : " + refusal + " ; start-up waits, trying again every " +
              std::to_string(kDatabaseRetryMs / 1000) + " s");
  databaseAttempts_ = 1;
  databaseLoggedMs_ = clock().ticksMs();
  databaseRetry_.setInterval(kDatabaseRetryMs);
  databaseRetry_.setSingleShot(true);
  connect(&databaseRetry_, &QTimer::timeout, this, &ServerCore::RetryDatabase,
          Qt::UniqueConnection);
  databaseRetry_.start();
}

void ServerCore::RetryDatabase() {
  if (state_ != State::kWaitingForDatabase) return;
  ++databaseAttempts_;
  std::optional<db::Error> refusal;
  if (database::ConnectDB(database_.Mydb1(), "", &refusal)) {
    log_.AddLog("Database connected after " + std::to_string(databaseAttempts_) +
                " attempts ; start-up goes on");
    state_ = State::kStarting;
    RunStartSteps(3);
    return;
  }
  const qint64 now = clock().ticksMs();
  if (now - databaseLoggedMs_ >= kDatabaseLogMs) {
    databaseLoggedMs_ = now;
    SetProgramFolderAndDay();  // a wait past midnight writes to the new day's log
    log_.AddLog("Database still not connected after " + std::to_string(databaseAttempts_) +
                " attempts : " + (refusal ? db::describe(*refusal) : std::string()));
  }
  databaseRetry_.start();
}

void ServerCore::SetProgramFolderAndDay() {
  const std::string folder = programFolder();
  settings_.gbExePath = folder.ends_with('/') ? folder : folder + "/";
  settings_.gbToday = todayText();
}

void ServerCore::ApplyLinkLimits() {
  const LinkLimits limits = ReadLinkLimits(IniFile(settingsFilePath_), settingsLog_);
  receiveLink_.SetLimits(limits);
  clientLink_.SetLimits(limits);
  sendLink_.SetLimits(limits);
  noticeHandlers_.SetReRequestsPerDay(limits.reRequestsPerDay);
  receiveLink_.SetAllowedPeers(
      links::ReceivePeers::Resolve(config_.ServerIP, limits.recvAllow, log_));
  clientLink_.SetAllowedPeers(
      AllowedNetworks::Parse(limits.clientAllow, "CLIENT_ALLOW", settingsLog_));
}

void ServerCore::ReloadReceivePeers() {
  std::string serverIp;
  try {
    db::Result row = database_.Mydb1().query("Select SERVERIP from Config");
    if (row.next()) serverIp = row.value(0);
  } catch (const db::Error& error) {
    log_.AddLog(std::string("Receive link peers not reloaded : ") + error.what());
    return;
  }
  const LinkLimits limits = ReadLinkLimits(IniFile(settingsFilePath_), settingsLog_);
  receiveLink_.SetAllowedPeers(links::ReceivePeers::Resolve(serverIp, limits.recvAllow, log_));
}

void ServerCore::RecoverReceiveJournal() {
  journal_ = std::make_unique<links::ReceiveJournal>(settings_.gbExePath + "Journal", log_);
  receiveLink_.SetJournal(journal_.get());
  OpenJournal([this] { receiveLink_.RecoverJournal(); });
}

void ServerCore::OpenJournal(const std::function<void()>& open) {
  try {
    open();
  } catch (const std::exception&) {
    journalFailed_ = true;
    throw;
  }
}

void ServerCore::ProcessRecoveredMessages() { receiveLink_.ProcessPending(); }

// The other lists belong to the links, which start with them empty.
void ServerCore::CreateLists() { BankList.Clear(); }

void ServerCore::LogStartBanner() {
  log_.AddLog(logging::kStartBanner);
  // Operators and the run script see which database the server works on (never the password).
  const db::Settings& db = database_.Mydb1().settings();
  log_.AddLog("Database connected : " + db.user + "@" + db.host + ":" + db.port + "/" +
              db.database);
}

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
  // The links, the builders and the bank routines read their settings from here.
  config_ = std::move(config);
  settings_.gbCaption = MainCaption(config_.NorvaID);
  screen.ShowCaption(settings_.gbCaption);
}

void ServerCore::LoadTradingBanks() { banks::LoadBankList(database_, log_, BankList); }

void ServerCore::ShowBankGrid(ServerScreen& screen) {
  screen.ShowBankGridHeadings();
  screen.ShowBankStat();
}

void ServerCore::ReadOptions() {
  switch (ReadOptionsAtStartup(database_, settings_, log_)) {
    case AliveCheckState::Enable:
      clientLink_.SetAliveCheck(true);
      break;
    case AliveCheckState::Disable:
      clientLink_.SetAliveCheck(false);
      break;
    case AliveCheckState::Unchanged:
      break;
  }
}

void ServerCore::ResetBankDay() { banks::ResetBankDay(bankServices_, BankList); }

void ServerCore::LogUnboundHandlers() {
  const std::vector<std::string_view> unbound = dispatcher_.UnboundHandlers();
  if (unbound.empty()) return;
  std::string line = "Dispatch lines without a handler :";
  for (std::string_view name : unbound) line.append(" ").append(name);
  log_.AddLog(line);
}

// Port 0 is what a missing config row leaves the receive link with: no port to listen on, so
// that link stays closed (and the client link too, were a row to say 0 for it).
void ServerCore::OpenListeners() {
  CheckPort("ServerSocket", config_.RecvPort);
  CheckPort("PersonServer", config_.Up_TransPort);
  if (config_.RecvPort == 0) {
    log_.AddLog("ServerSocket not opened : no receive port in table config");
  } else if (!receiveLink_.Open()) {
    throw std::runtime_error("ServerSocket port " + std::to_string(config_.RecvPort) + " : " +
                             receiveLink_.errorString().toStdString());
  }
  if (config_.Up_TransPort == 0) {
    log_.AddLog("PersonServer not opened : no client port in table config");
  } else if (!clientLink_.Open()) {
    throw std::runtime_error("PersonServer port " + std::to_string(config_.Up_TransPort) + " : " +
                             clientLink_.errorString().toStdString());
  }
}

// What received messages owed the network when the last run ended goes first in its lane.
void ServerCore::CreateSendQueue() {
  SendQueue_.Clear();
  sendJournal_ = std::make_unique<links::SendJournal>(settings_.gbExePath + "Journal", log_,
                                                      SendQueue_, journal_.get());
  receiveLink_.SetSendJournal(sendJournal_.get());
  sendLink_.SetSendJournal(sendJournal_.get());
  OpenJournal([this] { sendJournal_->Recover(); });
  OpenJournal([this] { sendLink_.OpenAckJournal(settings_.gbExePath + "Journal"); });
}

void ServerCore::ReadOptionSection() {
  kovo::ReadOptionSection(IniFile(settingsFilePath_), settings_, settingsLog_);
  clientLink_.ApplyClientNotiTime();
}

void ServerCore::SendOpenAll() { controlMessages_.SendOpenAll(); }

// What the server owes the network on its own account is kept at once, not with the next batch.
void ServerCore::KeepOwed() {
  if (sendJournal_) sendJournal_->Keep();
}

// Arms SendTimer when messages wait and the send link is closed.
void ServerCore::ArmSendTimer() { sendLink_.ArmIfIdle(); }

void ServerCore::ClearCurrentRecvFiles() { receivedFiles_.ClearCurrentRecvFiles(); }

// The clock takes the time it is made at as the start of its day: the opens already went out.
void ServerCore::StartDailyClock() {
  dailyClock_ = std::make_unique<schedule::DailyClock>(
      bankServices_, BankList, businessDayCommands_, settings_, [this] { log_.FlushLogFile(); });
  dailyClock_->SetSocketLog(socketLog_);
  connect(dailyClock_.get(), &schedule::DailyClock::clockTextChanged, this,
          &ServerCore::clockTextChanged);
  Timer1.start();
}

void ServerCore::SetSocketLog(schedule::DailyClock::SocketLog socketLog) {
  socketLog_ = std::move(socketLog);
  if (dailyClock_) dailyClock_->SetSocketLog(socketLog_);
}

bool ServerCore::CreatSendData(const SendRequest& request) {
  if (!running()) {
    log_.AddLog("SEND DATA refused, server not running : " + request.upcode + ":" + request.userId +
                ":" + request.SrtNo + ":" + request.EndNo);
    return false;
  }
  return builders_.CreatSendData(request);
}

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
  // The close runs its statements without the event loop: none may fail for links it stops.
  database_.HoldAfterBounds(false);
  databaseRetry_.stop();
  CloseClientLink();
  StopTimers();
  FinishReceivedBatch();
  ResetBankDayAtClose();  // today's STARTCMS rows 'N' again
  DropLists();
  // What a full disk kept out of the journals before, now that there may be room.
  if (sendJournal_) sendJournal_->Flush();
  LogDroppedSendQueue();
  // Written to the daily file before AddLog returns.
  log_.AddLog(logging::kEndBanner);
  SendQueue_.Clear();  // requests still waiting are dropped; their rows keep SR_Flag '1'
  database_.Mydb1().disconnect();
  database_.MybackupDB().disconnect();
  receiveLink_.SetJournal(nullptr);
  receiveLink_.SetSendJournal(nullptr);
  sendLink_.SetSendJournal(nullptr);
  sendJournal_.reset();
  journal_.reset();
}

// What the network was answered "1111" for is stored before the connections close; what the
// database cannot take now stays in the journal for the next start.
void ServerCore::FinishReceivedBatch() {
  const std::size_t waiting = receiveLink_.RecvList().size();
  if (waiting == 0) return;
  if (receiveLink_.ProcessAllPending()) {
    log_.AddLog("Shut-down : " + std::to_string(waiting) + " received message(s) processed");
  } else {
    log_.AddLog("Shut-down : " + std::to_string(receiveLink_.RecvList().size()) +
                " received message(s) left in the receive journal for the next start");
  }
}

void ServerCore::LogDroppedSendQueue() {
  // Work of the day that has not come to its messages yet (the close, waiting for the database).
  for (const std::string& name : retriedSends_.WaitingNames()) {
    log_.AddLog("Shut-down : not built, dropped : " + name);
  }
  retriedSends_.Clear();
  // What the network is owed is not dropped: the send journal keeps it for the next start.
  if (sendJournal_ && sendJournal_->outstanding() > 0) {
    log_.AddLog("Shut-down : " + std::to_string(sendJournal_->outstanding()) +
                " message(s) owed to the network left in the send journal for the next start");
  }
  for (std::size_t i = 0; i < SendQueue_.requestCount(); ++i) {
    const protocol::Message& message = SendQueue_.at(i);
    log_.AddLog("Shut-down : queued message not sent : " + message.messageCode() + " : " +
                message.seqNo());
  }
}

// Closing the listener drops every client connection and frees every TPerson of PersonList.
void ServerCore::CloseClientLink() { clientLink_.Close(); }

// Timer1 as the close asks, and every other timer with the links' sockets, so that no event
// arrives on the lists emptied below: the client link's timers went with its close; the
// receive link stops listening and drops its connections unprocessed; the send link stops its
// timer and drops the connection it may have open.
void ServerCore::StopTimers() {
  Timer1.stop();
  AutoSendTimer.stop();
  receiveLink_.Close();
  sendLink_.Close();
}

// The close goes on in order when the day reset fails (a lost connection, say): the end banner
// and the release of the connections still follow, and the failure is logged.
void ServerCore::ResetBankDayAtClose() {
  try {
    ResetBankDay();
  } catch (const std::exception& error) {
    log_.AddLog(std::string("ResetBankDay at close failed : ") + error.what());
  }
}

void ServerCore::DropLists() {
  BankList.Clear();
  clientLink_.clientAlertList().Clear();
  receiveLink_.ClearRecvList();
}

void ServerCore::StopLinks() {
  clientLink_.Close();
  receiveLink_.Close();
  sendLink_.Close();
  AutoSendTimer.stop();
}

}  // namespace kovo::app
