#pragma once
// The server without its window: the database connections, the shared settings, the running
// log, the network settings of table config, the in-memory lists, the counters and the timers,
// with the start-up and shut-down that create and release them in order. The main window owns
// one and shows its state; tests drive it with a recording ServerScreen.
//
// Start() runs the start-up steps in order. A refused database connection ends it after the
// settings window; an error that a later step raises ends it at that step, shown as a message
// box with the error's text; both leave what was done in place and the daily clock and the
// links off, so no timer or socket event finds a half-made server. ShutDown() releases
// everything in order; afterwards no event uses the lists. Main thread only.

#include <QObject>
#include <QTimer>
#include <array>
#include <deque>
#include <string>

#include "server/app/server_screen.h"
#include "server/banks/bank_list.h"
#include "server/core/server_config.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/links/send_queue.h"
#include "server/logging/received_files.h"
#include "server/logging/server_log.h"

namespace kovo::app {

// Receive and acknowledgement assembly of the upstream links: the buffers and their fill
// state (positions count from 1).
struct LinkBuffers {
  static constexpr int kRecvSize = 300;
  static constexpr int kAckSize = 22;
  std::array<char, kRecvSize> RecvBuf{};
  int RecvPos = 1;
  int RecvRemain = kRecvSize;
  std::array<char, kAckSize> AckBuf{};
  int AckPos = 1;
  int AckRemain = kAckSize;
};

class ServerCore : public QObject {
  Q_OBJECT

 public:
  enum class State {
    kCreated,     // Start() not run yet
    kStarting,    // Start() on the stack (a modal box of a step may be open)
    kRunning,     // every start-up step done
    kStartEnded,  // start-up ended early: refused connection or a failed step
    kClosed,      // ShutDown() done
  };

  explicit ServerCore(QObject* parent = nullptr);
  ~ServerCore() override;

  // FormCreate's steps, in order.
  void Start(ServerScreen& screen);
  // The closing questions ("프로그램종료", Yes/No); true when every one was answered Yes.
  bool ConfirmClose(const ServerScreen& screen);
  // FormClose's shut-down steps, in order. Runs once; later calls do nothing.
  void ShutDown();

  State state() const { return state_; }
  bool running() const { return state_ == State::kRunning; }
  // The start-up step that ended start-up early (2 for a refused connection), 0 otherwise.
  int failedStep() const { return failedStep_; }

  database::ServerDatabase& database() { return database_; }
  SharedSettings& settings() { return settings_; }
  logging::ServerLog& log() { return log_; }
  logging::ReceivedFiles& receivedFiles() { return receivedFiles_; }
  const ServerConfig& config() const { return config_; }
  const std::string& settingsFilePath() const { return settingsFilePath_; }

  // The lists the window's handlers work on. PersonList (the client users) joins with the
  // client link; LogList is the running log's (log().LogList()).
  banks::BankList BankList;
  std::deque<std::string> RecvList;
  std::deque<std::string> ClientAlertList;
  SendQueue& sendQueue() { return SendQueue_; }
  LinkBuffers buffers;
  int SentCount = 0;
  int RecvCount = 0;

  // The daily clock (1 s), the send timer (one shot), the client alive check (180 s), the
  // client-notice timer and the automatic-send timer. Their handlers come with their links;
  // all are stopped until start-up has run in full (Timer1) or their step enables them.
  QTimer Timer1;
  QTimer SendTimer;
  QTimer chkAliveTimer;
  QTimer ClientMsgTimer;
  QTimer AutoSendTimer;

 private:
  // One method per start-up step; the number is the step's.
  void ComputeSettingsFilePath();                // 1
  bool ConnectDatabase(ServerScreen& screen);    // 2
  void SetProgramFolderAndDay();                 // 5
  void CreateLists();                            // 6
  void LogStartBanner();                         // 7
  void ReadNetworkConfig(ServerScreen& screen);  // 8
  void LoadTradingBanks();                       // 9
  void ShowBankGrid(ServerScreen& screen);       // 10
  void ReadOptions();                            // 11
  void ResetBankDay();                           // 12
  void OpenListeners();                          // 13
  void ResetCounters();                          // 14
  void CreateSendQueue();                        // 15
  void ReadOptionSection();                      // 17
  void SendOpenAll();                            // 18
  void ArmSendTimer();                           // 20
  void ClearCurrentRecvFiles();                  // 23
  void StartDailyClock();

  // Shut-down steps.
  void CloseClientListener();  // 3
  void FreePersonList();       // 4
  void StopTimers();           // 5
  void CloseLinks();

  database::ServerDatabase database_;
  SharedSettings settings_;
  logging::ServerLog log_;
  logging::ReceivedFiles receivedFiles_;
  ServerConfig config_;
  SendQueue SendQueue_;
  std::string settingsFilePath_;
  State state_ = State::kCreated;
  int failedStep_ = 0;
};

// "KovoServer V3.1 - ... [ " + NorvaID + " ] ", the caption once table config is read.
std::string MainCaption(const std::string& NorvaID);
// The caption before that.
std::string BuiltInCaption();

}  // namespace kovo::app
