#pragma once
// The server without its window: the database connections, the shared settings, the running
// log, the network settings of table config, the bank records, the message numbering, the
// request builders, the three links with the receive dispatcher and its handlers, the control
// messages and the daily clock, with the start-up and shut-down that set them going and stop
// them in order. The program owns one; a screen (the main window with a desktop, a headless
// stand-in without one) shows its state; tests drive it with a recording ServerScreen.
//
// Start() runs the start-up steps in order. A refused database connection ends it after the
// settings window; an error that a later step raises ends it at that step, shown as a message
// box with the error's text. Both leave the daily clock off and close the links again, so no
// timer or socket event works on a half-made server; what the steps wrote stays. A journal that
// cannot be opened ends start-up too, and the program with it (programEndReason()): without
// its journals the server could not keep what it acknowledges and owes. A screen without a
// settings window (a service) makes start-up wait for the database instead: the refusal goes
// to the daily log with the database's error, the connection is tried again every
// kDatabaseRetryMs (a log line a minute with the count of attempts), and once it connects
// start-up goes on from step 3 by itself. ShutDown() ends such a wait, and stops
// everything in order; afterwards no event uses the lists. Main thread only.

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "server/app/server_screen.h"
#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/builders/request_builders.h"
#include "server/clients/client_link.h"
#include "server/control/business_day_commands.h"
#include "server/control/control_messages.h"
#include "server/core/once_only_log.h"
#include "server/core/send_queue.h"
#include "server/core/server_config.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/dispatch/recv_dispatcher.h"
#include "server/handlers/auto_sms.h"
#include "server/handlers/business_day_handlers.h"
#include "server/handlers/enquiry_answer_handlers.h"
#include "server/handlers/notice_handlers.h"
#include "server/handlers/rerequest_answer_handlers.h"
#include "server/handlers/transfer_answer_handlers.h"
#include "server/links/receive_link.h"
#include "server/links/send_link.h"
#include "server/logging/received_files.h"
#include "server/logging/server_log.h"
#include "server/numbering/message_numbering.h"
#include "server/schedule/daily_clock.h"
#include "server/sms/auto_sms_service.h"

namespace kovo::app {

class ServerCore : public QObject {
  Q_OBJECT

 public:
  enum class State {
    kCreated,             // Start() not run yet
    kStarting,            // Start() on the stack (a modal box of a step may be open)
    kWaitingForDatabase,  // start-up waits for the database to answer (no settings window)
    kRunning,             // every start-up step done
    kStartEnded,          // start-up ended early: refused connection or a failed step
    kClosed,              // ShutDown() done
  };

  // How often start-up tries the database again while it waits for it.
  static constexpr int kDatabaseRetryMs = 3000;

  explicit ServerCore(QObject* parent = nullptr);
  ~ServerCore() override;

  // FormCreate's steps, in order. `screen` must outlive the running server: the handlers of
  // open-state changes refresh its bank grid.
  void Start(ServerScreen& screen);
  // The closing questions ("프로그램종료", Yes/No); true when every one was answered Yes.
  bool ConfirmClose(const ServerScreen& screen);
  // FormClose's shut-down steps, in order. Runs once; later calls do nothing.
  void ShutDown();

  State state() const { return state_; }
  bool running() const { return state_ == State::kRunning; }
  // The start-up step that ended start-up early (2 for a refused connection), 0 otherwise.
  int failedStep() const { return failedStep_; }
  // Why the program must end after start-up (logged); empty when it goes on. Start-up emits
  // programEndRequested() when it sets it, which matters once start-up has waited for the
  // database: it then ends inside the event loop.
  const std::string& programEndReason() const { return programEndReason_; }

  // The send dispatcher of the client programs' requests: builds and queues the messages of one
  // range of request rows (RequestBuilders::CreatSendData). False, with a log line, while the
  // server is not running: nothing would send what it queued, and the rows stay waiting.
  bool CreatSendData(const SendRequest& request);

  // The network settings were saved (the network window): the receive link serves the peers of
  // the stored SERVERIP and of config.ini's RECV_ALLOW from now on. The other settings of table
  // config wait for a restart.
  void ReloadReceivePeers();

  // What the daily clock may do to the screen's socket log; kept for a clock made later.
  void SetSocketLog(schedule::DailyClock::SocketLog socketLog);

  database::ServerDatabase& database() { return database_; }
  SharedSettings& settings() { return settings_; }
  logging::ServerLog& log() { return log_; }
  // The running log for what is wrong with config.ini: each line once, however often the
  // settings are read, by the server or by the object service beside it.
  Log& settingsLog() { return settingsLog_; }
  logging::ReceivedFiles& receivedFiles() { return receivedFiles_; }
  const ServerConfig& config() const { return config_; }
  const std::string& settingsFilePath() const { return settingsFilePath_; }

  // The trading-bank records the window's grid and the handlers work on.
  banks::BankList BankList;
  SendQueue& sendQueue() { return SendQueue_; }
  numbering::MessageNumbering& numbering() { return numbering_; }
  banks::BankServices& bankServices() { return bankServices_; }

  // The links own their lists, buffers, counters and timers: PersonList, the listed users,
  // ClientAlertList, chkAliveTimer and ClientMsgTimer (client link); RecvList, RecvBuf and
  // RecvCount (receive link); AckBuf, SentCount and SendTimer (send link).
  clients::ClientLink& clientLink() { return clientLink_; }
  links::ReceiveLink& receiveLink() { return receiveLink_; }
  links::SendLink& sendLink() { return sendLink_; }
  dispatch::RecvDispatcher& dispatcher() { return dispatcher_; }
  control::ControlMessages& controlMessages() { return controlMessages_; }
  control::BusinessDayCommands& businessDayCommands() { return businessDayCommands_; }
  // The daily clock, made once start-up has run in full; nullptr before.
  schedule::DailyClock* dailyClock() { return dailyClock_.get(); }

  // The daily clock's one-second tick, running once start-up has run in full; and the option
  // window's automatic-send timer, which does nothing when it fires.
  QTimer Timer1;
  QTimer AutoSendTimer;

 signals:
  // The daily clock's status-bar text (cp949).
  void clockTextChanged(const QByteArray& text);
  // Start-up ended with a reason the program ends for (programEndReason()).
  void programEndRequested();

 private:
  // The start-up steps from `first` on, in order, up to the end of start-up or the step that
  // ends or pauses it.
  void RunStartSteps(int first);
  // The start-up steps that are more than one call, in their order.
  void ComputeSettingsFilePath();
  bool ConnectDatabase(ServerScreen& screen);
  // Start-up waits for the database (kWaitingForDatabase); `refusal` is why it could not connect.
  void WaitForDatabase(const std::string& refusal);
  // One more try while start-up waits; start-up goes on when it connects.
  void RetryDatabase();
  void SetProgramFolderAndDay();
  void CreateLists();
  void LogStartBanner();
  void ReadNetworkConfig(ServerScreen& screen);
  void LoadTradingBanks();
  void ShowBankGrid(ServerScreen& screen);
  void ReadOptions();
  void ResetBankDay();
  void OpenListeners();
  void CreateSendQueue();
  void ReadOptionSection();
  void SendOpenAll();
  // Keeps the owed messages queued and not kept yet in the send journal.
  void KeepOwed();
  void ArmSendTimer();
  void ClearCurrentRecvFiles();
  void StartDailyClock();
  // Lists the dispatch lines whose handler is not bound, in one log line.
  void LogUnboundHandlers();
  // config.ini's LIMITS for the three links.
  void ApplyLinkLimits();
  // Opens the receive journal and takes what an earlier run left in it into RecvList.
  void RecoverReceiveJournal();
  // Processes what RecoverReceiveJournal took, once the send queue and the options are set up:
  // earlier, the replies it queues would be cleared with the queue and its handlers would run
  // without the options.
  void ProcessRecoveredMessages();
  // Runs `open`; an error of it is one the program ends with.
  void OpenJournal(const std::function<void()>& open);

  // Shut-down steps, in their order.
  void CloseClientLink();
  void StopTimers();
  void FinishReceivedBatch();
  void ResetBankDayAtClose();
  void DropLists();
  void LogDroppedSendQueue();

  // Start-up ended early: nothing may listen, send or tick on what was only half made.
  void StopLinks();

  database::ServerDatabase database_;
  SharedSettings settings_;
  logging::ServerLog log_;
  OnceOnlyLog settingsLog_{log_};
  logging::ReceivedFiles receivedFiles_;
  ServerConfig config_;
  SendQueue SendQueue_;
  numbering::MessageNumbering numbering_;
  banks::BankServices bankServices_;
  builders::RequestBuilders builders_;
  clients::ClientLink clientLink_;
  sms::AutoSmsService autoSms_;
  handlers::TransferAnswerHandlers transferAnswerHandlers_;
  handlers::BusinessDayHandlers businessDayHandlers_;
  handlers::NoticeHandlers noticeHandlers_;
  handlers::ReRequestAnswerHandlers reRequestAnswerHandlers_;
  handlers::EnquiryAnswerHandlers enquiryAnswerHandlers_;
  dispatch::RecvDispatcher dispatcher_;
  std::unique_ptr<links::ReceiveJournal> journal_;
  std::unique_ptr<links::SendJournal> sendJournal_;
  links::ReceiveLink receiveLink_;
  links::SendLink sendLink_;
  control::ControlMessages controlMessages_;
  control::RetriedSends retriedSends_;
  control::DayEndJobs dayEndJobs_;
  control::BusinessDayCommands businessDayCommands_;
  std::unique_ptr<schedule::DailyClock> dailyClock_;
  schedule::DailyClock::SocketLog socketLog_;

  // While start-up waits for the database: the timer of the next try, the tries so far and
  // when the last log line about them was written.
  QTimer databaseRetry_;
  int databaseAttempts_ = 0;
  qint64 databaseLoggedMs_ = 0;  // clock().ticksMs()

  std::string settingsFilePath_;
  // The screen Start() was given: the open-state handlers refresh its bank grid, the SMS login
  // answer shows the SMS id on it.
  ServerScreen* screen_ = nullptr;
  State state_ = State::kCreated;
  int failedStep_ = 0;
  bool journalFailed_ = false;
  std::string programEndReason_;
};

// "KovoServer V3.1 - ... [ " + NorvaID + " ] ", the caption once table config is read.
std::string MainCaption(const std::string& NorvaID);
// The caption before that.
std::string BuiltInCaption();

}  // namespace kovo::app
