#pragma once
// The client-user link: the company's client programs keep a TCP connection to the client port,
// log in with their user id and mode, ping to stay alive, call an approving user, and get short
// notice frames when answers and notices for them arrive.
//
// ClientLink owns the listening socket PersonServer, the logged-in users (PersonList, at most
// one per id and one per connection, found by either without a walk through the list), the
// user ids an operator sees listed (ListedUsers, in login order), the pending notices
// ClientAlertList, the keep-alive timer chkAliveTimer and the notice timer ClientMsgTimer.
// Everything runs on the main thread; socket events and timer ticks arrive through the Qt event
// loop. Every frame goes
// out with one write. Each connection assembles its frames by their STX and ETX bytes, so a
// frame may come in pieces and several may come at once; unframed text (the keep-alive "PING"
// and the id) runs to the next STX or until the peer pauses for kUnframedWaitMs. A frame longer
// than kMaxReadBytes closes the connection, so a peer cannot make the server hold more than
// that; a connection that leaves more than kMaxUnsentBytes of what it is sent unread is closed
// too. A connection that sends nothing for the client idle time (LinkLimits) is closed; past
// CLIENT_MAX_CONNECTIONS logged-in connections a new connection is closed at once. A connection
// has the login time (LOGIN_TIME) to get a login accepted, whatever it sends meanwhile; until
// then it waits in a room of its own of CLIENT_MAX_CONNECTIONS, from which the oldest is closed
// for a newcomer, so connections that never log in cannot keep a user out.
//
// Unframed text that is no ping, and a malformed login, is an error packet: of one connection's
// error packets only the first few (LinkLimits REJECTED_LOG_LINES) are logged, the rest are
// counted; a connection that sends more than kMaxReadBytes of them without another frame or
// ping between is closed. A login on a connection that has a user already is refused without an
// answer; the first login stands. Approver calls are served from users only: a connection that
// has not logged in gets "FN" and calls nobody. An approver whose last call frame has not left
// yet gets no second one (the caller gets "FY" all the same), so callers cannot fill what an
// approver leaves unread. Every frame's lines (its first kLoggedFrameBytes, and what it makes
// the link log) go to the log together, within its connection's share and its kind's share on
// the link (kNotLoggedInLog, kUserLog); past either, the frame is counted, the count logged once
// a minute and at the connection's close. So do the other lines a peer causes: a user's close,
// its being forced off (for not pinging, not reading or staying silent) and its socket's errors.
// Refusals, and the close of a connection that has not logged in, are logged once a minute per
// address and cause (ThrottledLog). Only the operator's own disconnect of a user is logged
// whatever the budgets hold.

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/tcp_listener.h"
#include "server/clients/client_alert_list.h"
#include "server/clients/client_frames.h"
#include "server/clients/person.h"
#include "server/core/allowed_networks.h"
#include "server/core/first_few.h"
#include "server/core/link_limits.h"
#include "server/core/log.h"
#include "server/core/peer_log.h"
#include "server/core/server_config.h"
#include "server/core/shared_settings.h"
#include "server/core/throttled_log.h"

namespace kovo::clients {

class ClientLink : public QObject {
  Q_OBJECT

 public:
  static constexpr int kAliveCheckIntervalMs = 180000;
  // A user is forced off when its missed-ping count goes above this.
  static constexpr int kMaxMissedPings = 5;
  // The longest frame a connection may send; the frames are a few dozen bytes.
  static constexpr qint64 kMaxReadBytes = 4096;
  // Unframed text has no end mark: it is complete when this long passes without a byte.
  static constexpr int kUnframedWaitMs = 500;
  // Bytes written to a connection that its peer has not taken yet, at most: far above any
  // backlog of notices. Past it a user that does not read is forced off.
  static constexpr qint64 kMaxUnsentBytes = 256 * 1024;
  // What a log line shows of a frame the link reads.
  static constexpr std::size_t kLoggedFrameBytes = 120;
  // Bytes of the log that what peers send may fill (PeerLog): a connection that has not logged
  // in a few lines; a user its pings and calls with room to spare. Each kind has a bound of its
  // own on the link, so a flood of connections that never log in cannot crowd the users out.
  static constexpr PeerLog::Bounds kNotLoggedInLog{{1024, 0}, {16 * 1024, 16 * 1024}};
  static constexpr PeerLog::Bounds kUserLog{{4 * 1024, 2 * 1024}, {128 * 1024, 64 * 1024}};

  // `config` is read when the link opens (its client port); `settings` when the notice timer
  // is applied and at the end of a received batch.
  ClientLink(Log& log, SharedSettings& settings, const ServerConfig& config,
             QObject* parent = nullptr);
  ~ClientLink() override;

  // --- PersonServer ---
  // Listens on config.Up_TransPort on every address. False when the port cannot be opened;
  // errorString() says why.
  bool Open();
  QString errorString() const { return PersonServer_.errorString(); }
  bool isListening() const { return PersonServer_.isListening(); }
  quint16 serverPort() const { return PersonServer_.serverPort(); }
  // Shut-down: stops listening, closes every client connection and frees every user without
  // further log lines. The pending notices stay until the owner clears them.
  void Close();

  // --- users ---
  // Forces the first user with this id off: the id leaves cb_UserList, an open connection is
  // closed (its close event removes the user) and a user whose connection is already gone is
  // removed at once. Nothing happens when no user has the id.
  void KillUser(const std::string& userId);
  // Drops the first user of `socket`; kind 1 is a normal close, anything else forced. True when
  // a user was found.
  bool RemoveUser(QTcpSocket* socket, int kind);
  // The connection of this logged-in ordinary user; null when the id is not logged in or is an
  // automatic send/receive module.
  QTcpSocket* FindUserSocket(const std::string& userId) const;
  bool IsUserConnected(const std::string& userId) const;
  // The operator forces off the user of a listed entry (its id's exact bytes; blanks around it
  // are trimmed). Nothing for an empty entry.
  void KillListedUser(const std::string& entry);

  const std::vector<std::unique_ptr<TPerson>>& PersonList() const { return PersonList_; }
  // The ids listed for the operator. An id leaves the list as soon as it is forced off, before
  // its connection's close removes the user.
  const std::vector<std::string>& ListedUsers() const { return ListedUsers_; }

  // The idle time, the login time, the caps and the logged error packets of connections opened
  // later.
  void SetLimits(const LinkLimits& limits) { limits_ = limits; }
  // The peers served from now on (config.ini LIMITS CLIENT_ALLOW); every peer until it is called.
  // Any other is closed as soon as it is taken, logged once a minute per address.
  void SetAllowedPeers(AllowedNetworks peers) { allowed_ = std::move(peers); }

  // --- keep-alive check ---
  // Start-up switches the check on or off from the options; it is not changed afterwards.
  void SetAliveCheck(bool enabled);
  const QTimer& chkAliveTimer() const { return chkAliveTimer_; }
  // One tick: every user misses one more ping; those above the limit are forced off.
  void chkAliveTimerTimer();

  // --- notices ---
  void AddClientAlert(const std::string& code, const std::string& target) {
    ClientAlertList_.AddClientAlert(code, target);
  }
  ClientAlertList& clientAlertList() { return ClientAlertList_; }
  // Notice `code` to every ordinary user, each with its own id; modules are skipped.
  void BroadcastNotice(const std::string& code);
  // Sets ClientMsgTimer from gbCLIENT_NOTI_TIME: every that many seconds when above 0,
  // otherwise off. Start-up and the option window call it after setting the variable.
  void ApplyClientNotiTime();
  const QTimer& ClientMsgTimer() const { return ClientMsgTimer_; }
  void ClientMsgTimerTimer();
  // Sends every pending notice now, each once, and empties the list. "ALL" entries go to
  // BroadcastNotice; the others to their user when logged in as an ordinary user, else dropped.
  void SendPendingNotices();
  // End of a received batch: the pending notices go out now unless the notice timer sends them.
  void SendNoticesAtEndOfBatch();

 signals:
  // ListedUsers() changed.
  void listedUsersChanged();

 private:
  // A connection taken: served while the link is under its cap.
  void PersonServerAccept(qintptr descriptor);
  void PersonServerClientRead(QTcpSocket* socket);
  void PersonServerClientDisconnect(QTcpSocket* socket);
  void PersonServerClientError(QTcpSocket* socket, QAbstractSocket::SocketError error);

  // What the link keeps of one connection besides its user: its frames in the making, its
  // timers and its counts. Made when the connection is taken and kept until its socket is
  // deleted, so a step in the middle of its frames never finds it gone; after its close event
  // it is closed and no longer found.
  struct Connection {
    Connection(std::size_t maxFrameBytes, int rejectedLogLines, PeerLog::Share logShare)
        : reader(maxFrameBytes), errorPackets(rejectedLogLines), log(logShare) {}
    ClientFrameReader reader;
    std::string address;  // the peer's, as an operator reads it
    QTimer idle;          // a connection that sends nothing is not kept for ever
    QTimer login;         // nor one that never logs in
    QTimer unframedWait;  // unframed text is complete once the peer pauses
    // A login has been accepted on the connection.
    bool loggedIn = false;
    // Its close event has come.
    bool closed = false;
    // Error-packet bytes since the last other frame or ping.
    std::size_t errorBytes = 0;
    FirstFew errorPackets;  // the few logged
    PeerLog::Share log;     // its share of the log
    // Its user, from the login accepted until the user is dropped.
    TPerson* person = nullptr;
    // Bytes written to it in all, and the count at the end of the last approver call frame:
    // the call has left while fewer than the difference wait to be written.
    qint64 written = 0;
    qint64 callWrittenEnd = 0;
  };

  // The share of the log the connection's frames go to: the users' once it has logged in.
  PeerLog& PeerLogOf(const Connection& connection);

  // The connection of `socket` until its close event; null after it, or for a socket never
  // taken.
  Connection* FindConnection(QTcpSocket* socket) const;
  // The connection of `socket` while the socket exists, after its close event too.
  Connection* ConnectionOf(QTcpSocket* socket) const;
  // Lines a peer caused, within the share of its connection and of its kind (those of a user
  // whose socket is gone: the users' share); counted past them.
  void LogPeerLines(Connection* connection, const std::vector<std::string>& lines);
  // Reads the frames in order while the connection stays up; false when it was closed.
  bool ReadFrames(QTcpSocket* socket, const std::vector<std::string>& frames);
  // The unframed text held for `socket`, once its peer has paused.
  void ReadUnframed(QTcpSocket* socket);
  // One frame, or one piece of unframed text.
  void ReadFrame(QTcpSocket* socket, const std::string& text);
  // Closes `socket` with a log line naming its peer: too many bytes without a frame.
  void CloseOverlong(QTcpSocket* socket);
  // Closes a connection that has not logged in (its time is up, or a newcomer needs its room).
  void CloseNotLoggedIn(QTcpSocket* socket);
  // Whether one more connection may log in; a refusal is logged when not.
  bool RoomForLoggedIn();
  // The first login of `socket` takes a logged-in connection's room; false when there is none.
  bool TakeLoggedInRoom(QTcpSocket* socket);
  // Each adds the lines it logs to `lines`.
  void ReadLogin(QTcpSocket* socket, Connection& connection, const std::string& text,
                 const ClientFrame& login, std::vector<std::string>& lines);
  void ReadApproverCall(QTcpSocket* socket, const Connection& connection, const std::string& target,
                        std::vector<std::string>& lines);
  // Sends the approver's call frame unless its last one is still waiting to be written; false
  // when the approver cannot be reached.
  bool CallApprover(QTcpSocket* approver);
  // Writes one frame when the connection is up; false when it is not, or when the frame would
  // pass kMaxUnsentBytes (the connection is then closed: CloseUnread).
  bool SendFrame(QTcpSocket* socket, const std::string& frame);
  // Forces off the user of a connection that does not read what it is sent (a connection
  // without a user is closed), with a log line.
  void CloseUnread(QTcpSocket* socket);
  TPerson* FindPersonBySocket(QTcpSocket* socket) const;
  // Forces `person` off. The operator's line is logged as it is; any other is a peer's.
  void KillPerson(TPerson* person, bool byOperator);
  void DropPerson(TPerson* person, int kind);
  void ListUser(const std::string& userId);
  // Removes the first entry equal to `userId`, if any.
  void UnlistUser(const std::string& userId);
  void ClearListedUsers();

  Log& log_;
  SharedSettings& settings_;
  const ServerConfig& config_;
  TcpListener PersonServer_;
  std::vector<std::unique_ptr<TPerson>> PersonList_;
  // The users of PersonList_ by id.
  std::unordered_map<std::string, TPerson*> usersById_;
  std::vector<std::string> ListedUsers_;
  // Every connection taken whose socket still exists.
  std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
  // The connections that have not logged in, oldest first, and how many have.
  std::list<QTcpSocket*> notLoggedIn_;
  std::size_t loggedInConnections_ = 0;
  LinkLimits limits_;
  AllowedNetworks allowed_;
  ThrottledLog refusals_;
  PeerLog anonymousLog_;
  PeerLog userLog_;
  ClientAlertList ClientAlertList_;
  QTimer chkAliveTimer_;
  QTimer ClientMsgTimer_;
};

}  // namespace kovo::clients
