#include "server/clients/client_link.h"

#include <algorithm>
#include <climits>

#include "platform/socket_error.h"
#include "platform/text.h"
#include "server/clients/client_frames.h"
#include "server/protocol/field_routines.h"

namespace kovo::clients {

namespace {

// One user's state as it stood when a loop over the users began.
struct UserSnapshot {
  std::string userId;
  QPointer<QTcpSocket> socket;
  int srMode = 0;
};

// The peer's address as an operator reads it: IPv4 without the IPv6 mapping prefix.
std::string PeerAddress(const QTcpSocket& socket) {
  return PlainAddress(socket.peerAddress()).toString().toStdString();
}

// What a line shows of a frame: its first bytes, on a whole character.
std::string Shown(const std::string& text) {
  return std::string(text::cp949Head(text, ClientLink::kLoggedFrameBytes));
}

}  // namespace

ClientLink::ClientLink(Log& log, SharedSettings& settings, const ServerConfig& config,
                       QObject* parent)
    : QObject(parent),
      log_(log),
      settings_(settings),
      config_(config),
      PersonServer_(
          "PersonServer", [this](qintptr descriptor) { PersonServerAccept(descriptor); },
          [this](const std::string& line) { log_.AddLog(line); }, this),
      refusals_(log),
      anonymousLog_(log, refusals_, "Client link, connections not logged in", kNotLoggedInLog),
      userLog_(log, refusals_, "Client link, users", kUserLog),
      ClientAlertList_(log) {
  chkAliveTimer_.setInterval(kAliveCheckIntervalMs);
  connect(&chkAliveTimer_, &QTimer::timeout, this, &ClientLink::chkAliveTimerTimer);
  connect(&ClientMsgTimer_, &QTimer::timeout, this, &ClientLink::ClientMsgTimerTimer);
}

ClientLink::~ClientLink() { Close(); }

bool ClientLink::Open() {
  return PersonServer_.listen(QHostAddress::Any, static_cast<quint16>(config_.Up_TransPort),
                              kListenBacklog);
}

void ClientLink::Close() {
  chkAliveTimer_.stop();
  ClientMsgTimer_.stop();
  PersonServer_.close();
  // Shut-down frees the users itself; the close events must not log them one by one.
  for (QTcpSocket* socket : PersonServer_.findChildren<QTcpSocket*>()) {
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
  connections_.clear();
  notLoggedIn_.clear();
  loggedInConnections_ = 0;
  PersonList_.clear();
  usersById_.clear();
  ClearListedUsers();
}

ClientLink::Connection* ClientLink::FindConnection(QTcpSocket* socket) const {
  Connection* connection = ConnectionOf(socket);
  return connection != nullptr && !connection->closed ? connection : nullptr;
}

ClientLink::Connection* ClientLink::ConnectionOf(QTcpSocket* socket) const {
  const auto found = connections_.find(socket);
  return found == connections_.end() ? nullptr : found->second.get();
}

void ClientLink::LogPeerLines(Connection* connection, const std::vector<std::string>& lines) {
  if (connection != nullptr) {
    PeerLogOf(*connection).Add(connection->log, lines);
    return;
  }
  for (const std::string& line : lines) userLog_.AddLinkLine(line);
}

void ClientLink::PersonServerAccept(qintptr descriptor) {
  QTcpSocket* socket = ConnectedSocket(descriptor, &PersonServer_);
  if (socket == nullptr) return;
  // Logins carry no credential: only the peers the operator names may log in at all.
  if (!allowed_.Allows(socket->peerAddress())) {
    const std::string address = PeerAddress(*socket);
    refusals_.Add("allow " + address,
                  "Client connection refused, address not allowed : " + address);
    delete socket;
    return;
  }
  if (!RoomForLoggedIn()) {
    delete socket;
    return;
  }
  if (notLoggedIn_.size() >= static_cast<std::size_t>(limits_.clientMaxConnections)) {
    CloseNotLoggedIn(notLoggedIn_.front());
  }
  // Qt stops reading from the connection once this much waits, which bounds what a peer
  // can make the server hold; PersonServerClientRead then drops the connection.
  socket->setReadBufferSize(kMaxReadBytes + 1);
  Connection& connection =
      *connections_
           .emplace(socket, std::make_unique<Connection>(static_cast<std::size_t>(kMaxReadBytes),
                                                         limits_.rejectedLogLines,
                                                         anonymousLog_.NewShare()))
           .first->second;
  connection.address = PeerAddress(*socket);
  connect(socket, &QObject::destroyed, this, [this, socket] { connections_.erase(socket); });
  // A connection that sends nothing (no login, no ping) is not kept for ever.
  connection.idle.setSingleShot(true);
  connection.idle.setInterval(std::chrono::seconds(limits_.clientIdleSeconds));
  connect(&connection.idle, &QTimer::timeout, this, [this, socket] {
    Connection* silent = FindConnection(socket);
    const TPerson* person = silent != nullptr ? silent->person : nullptr;
    const std::string address = PeerAddress(*socket);
    const std::string line = "Client connection silent for " +
                             std::to_string(limits_.clientIdleSeconds) + " s, closed : " + address +
                             (person != nullptr ? " " + person->GetUserID() : std::string());
    // A user's line is its own; those of connections without a user are refusals.
    if (silent != nullptr && silent->loggedIn) {
      LogPeerLines(silent, {line});
    } else {
      refusals_.Add("silent " + address, line);
    }
    socket->abort();
  });
  connection.idle.start();
  // Bytes do not restart it: a connection that trickles without a login goes all the same. A
  // coarse timer could end it up to 5 % early, refusing a login given in time.
  connection.login.setTimerType(Qt::PreciseTimer);
  connection.login.setSingleShot(true);
  connection.login.setInterval(std::chrono::seconds(limits_.loginSeconds));
  connect(&connection.login, &QTimer::timeout, this, [this, socket] { CloseNotLoggedIn(socket); });
  connection.login.start();
  notLoggedIn_.push_back(socket);
  connection.unframedWait.setSingleShot(true);
  connection.unframedWait.setInterval(kUnframedWaitMs);
  connect(&connection.unframedWait, &QTimer::timeout, this,
          [this, socket] { ReadUnframed(socket); });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] { PersonServerClientRead(socket); });
  connect(socket, &QTcpSocket::disconnected, this,
          [this, socket] { PersonServerClientDisconnect(socket); });
  connect(socket, &QAbstractSocket::errorOccurred, this,
          [this, socket](QAbstractSocket::SocketError error) {
            PersonServerClientError(socket, error);
          });
}

void ClientLink::PersonServerClientRead(QTcpSocket* socket) {
  Connection* connection = FindConnection(socket);
  if (connection == nullptr) return;
  connection->idle.start();
  ClientFrameReader& reader = connection->reader;
  const QByteArray bytes = socket->readAll();
  const std::vector<std::string> frames =
      reader.Take(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (reader.overlong()) {
    CloseOverlong(socket);
    return;
  }
  if (!ReadFrames(socket, frames)) return;
  // Unframed text at the end waits for the peer to pause: it may be a ping cut in two.
  if (reader.holdsUnframed()) {
    connection->unframedWait.start();
  } else {
    connection->unframedWait.stop();
  }
}

void ClientLink::ReadUnframed(QTcpSocket* socket) {
  Connection* connection = FindConnection(socket);
  if (connection == nullptr) return;
  const std::string text = connection->reader.TakeUnframed();
  if (!text.empty()) ReadFrames(socket, {text});
}

bool ClientLink::ReadFrames(QTcpSocket* socket, const std::vector<std::string>& frames) {
  const QPointer<QTcpSocket> alive(socket);
  const auto connected = [&] { return alive && alive->state() == QAbstractSocket::ConnectedState; };
  for (const std::string& frame : frames) {
    // A frame may close the connection (a refused login); what follows it is not read.
    if (!connected()) return false;
    ReadFrame(socket, frame);
  }
  if (!connected()) return false;
  const Connection* connection = FindConnection(socket);
  if (connection != nullptr && connection->errorBytes > kMaxReadBytes) {
    CloseOverlong(socket);
    return false;
  }
  return true;
}

void ClientLink::CloseOverlong(QTcpSocket* socket) {
  const std::string address = PeerAddress(*socket);
  refusals_.Add("overlong " + address, "오류패킷 수신 => 길이 초과로 연결 종료 : "_cp949 + address);
  socket->abort();
}

void ClientLink::CloseNotLoggedIn(QTcpSocket* socket) {
  const auto waiting = std::find(notLoggedIn_.begin(), notLoggedIn_.end(), socket);
  if (waiting == notLoggedIn_.end()) return;  // gone already
  notLoggedIn_.erase(waiting);
  const std::string address = PeerAddress(*socket);
  refusals_.Add("login " + address, "Client connection not logged in, closed : " + address);
  socket->abort();
}

bool ClientLink::RoomForLoggedIn() {
  if (loggedInConnections_ < static_cast<std::size_t>(limits_.clientMaxConnections)) return true;
  refusals_.Add("", "Client connection refused : " + std::to_string(loggedInConnections_) +
                        " connections open, the most CLIENT_MAX_CONNECTIONS allows");
  return false;
}

bool ClientLink::TakeLoggedInRoom(QTcpSocket* socket) {
  Connection* connection = FindConnection(socket);
  if (connection == nullptr || connection->loggedIn) return true;
  if (!RoomForLoggedIn()) return false;
  connection->loggedIn = true;
  userLog_.Join(connection->log);
  ++loggedInConnections_;
  notLoggedIn_.remove(socket);
  connection->login.stop();
  return true;
}

PeerLog& ClientLink::PeerLogOf(const Connection& connection) {
  return connection.loggedIn ? userLog_ : anonymousLog_;
}

void ClientLink::ReadFrame(QTcpSocket* socket, const std::string& text) {
  Connection* connection = FindConnection(socket);
  if (connection == nullptr) return;
  const ClientFrame frame = ReadClientFrame(text);
  // Past a few, error packets and refused logins are only counted: a peer sending garbage must
  // not flood the log.
  if (frame.kind != ClientFrameKind::kErrorPacket && frame.kind != ClientFrameKind::kBadLogin) {
    connection->errorBytes = 0;
  } else {
    connection->errorBytes += text.size();
    if (!connection->errorPackets.Pass()) {
      PeerLogOf(*connection).Hold(connection->log);
      return;
    }
  }
  // The frame's lines go to the log together, within its connection's share, once it is read.
  std::vector<std::string> lines{Shown(text)};
  switch (frame.kind) {
    case ClientFrameKind::kPing:
      lines.push_back(protocol::PadSpace(frame.userId, kUserIdWidth, true) + " PING Accepted");
      if (TPerson* person = FindPersonBySocket(socket)) person->ResetPing();
      break;
    case ClientFrameKind::kLogin:
      ReadLogin(socket, *connection, text, frame, lines);
      break;
    case ClientFrameKind::kBadLogin:
      lines.push_back("UserID 수신 오류 => 수신내역 : "_cp949 + Shown(text));
      break;
    case ClientFrameKind::kApproverCall:
      ReadApproverCall(socket, *connection, frame.userId, lines);
      break;
    case ClientFrameKind::kOtherFrame:
      break;
    case ClientFrameKind::kErrorPacket:
      lines.push_back("오류패킷 수신 => 수신내역 : "_cp949 + Shown(text));
      break;
  }
  // A login accepted has moved the connection to the users' share.
  PeerLogOf(*connection).Add(connection->log, lines);
}

void ClientLink::ReadLogin(QTcpSocket* socket, Connection& connection, const std::string& text,
                           const ClientFrame& login, std::vector<std::string>& lines) {
  const std::string& userId = login.userId;
  // One user per connection: a second login would make a user nobody can reach or tell apart.
  if (connection.person != nullptr) {
    lines.push_back("Client user <" + connection.person->GetUserID() +
                    "> : logged in on this connection already, login as <" + userId + "> refused");
    return;
  }
  if (IsUserConnected(userId) || !TakeLoggedInRoom(socket)) {
    SendFrame(socket, Framed("CN"));
    socket->disconnectFromHost();
    return;
  }

  auto created = std::make_unique<TPerson>();
  created->SetUserID(userId);
  created->SetSocket(socket);
  created->ResetPing();
  created->SetSRMode(0);
  TPerson* person = created.get();
  PersonList_.push_back(std::move(created));
  usersById_.emplace(userId, person);
  connection.person = person;
  SendFrame(socket, Framed("CY"));
  ListUser(userId);
  lines.push_back("사용자 접속 : "_cp949 + userId);
  lines.push_back("rcvtext : " + Shown(text));
  lines.push_back("userid  : " + userId);

  const std::string& mode = login.mode;
  if (mode == "SR1") {
    SendFrame(socket, Framed("SR1"));
    person->SetSRMode(1);
  } else if (mode == "SR0") {
    SendFrame(socket, Framed("SR0"));
    person->SetSRMode(0);
  } else {
    lines.push_back("자동송수신 flag 송신 오류 => 수신내역 : "_cp949 + Shown(text));
  }
}

void ClientLink::ReadApproverCall(QTcpSocket* socket, const Connection& connection,
                                  const std::string& target, std::vector<std::string>& lines) {
  // Only a user calls; a listed approver whose connection cannot take the call is not reached.
  QTcpSocket* approver = connection.person != nullptr ? FindUserSocket(target) : nullptr;
  if (approver != nullptr && CallApprover(approver)) {
    const std::string reached = Framed("FY");
    SendFrame(socket, reached);
    lines.push_back("SERVER ---> CLIENT(승인자): "_cp949 + target + " : " + reached);
  } else {
    const std::string unreachable = Framed("FN");
    SendFrame(socket, unreachable);
    lines.push_back("SERVER ---> CLIENT : " + unreachable);
  }
}

bool ClientLink::CallApprover(QTcpSocket* approver) {
  Connection* connection = FindConnection(approver);
  if (connection == nullptr) return false;
  // The call waiting to be written calls the approver as well as a second would.
  if (connection->written - approver->bytesToWrite() < connection->callWrittenEnd) return true;
  if (!SendFrame(approver, Framed("F"))) return false;
  connection->callWrittenEnd = connection->written;
  return true;
}

void ClientLink::PersonServerClientDisconnect(QTcpSocket* socket) {
  if (Connection* connection = FindConnection(socket)) {
    // What the peer wrote last before it left is read as any other text.
    const std::string held = connection->reader.TakeUnframed();
    if (!held.empty()) ReadFrame(socket, held);
    if (connection->log.held() > 0) {
      PeerLogOf(*connection)
          .AddLinkLine("Client connection closed : " + std::to_string(connection->log.held()) +
                       " more frames not logged : " + connection->address);
    }
    if (connection->loggedIn) --loggedInConnections_;
    connection->closed = true;
    connection->idle.stop();
    connection->login.stop();
    connection->unframedWait.stop();
  }
  notLoggedIn_.remove(socket);
  RemoveUser(socket, 1);
  socket->deleteLater();
}

void ClientLink::PersonServerClientError(QTcpSocket* socket, QAbstractSocket::SocketError error) {
  // The peer closing its side is a normal close: the close event follows and removes the user.
  if (error == QAbstractSocket::RemoteHostClosedError) return;
  LogPeerLines(ConnectionOf(socket), {"Person Socket Error : " + SystemErrorText(*socket, error)});
  RemoveUser(socket, 2);
  // A connection without a user is of no use; close it once the socket layer is done with it.
  QTimer::singleShot(0, socket, [socket] { socket->abort(); });
}

bool ClientLink::RemoveUser(QTcpSocket* socket, int kind) {
  if (socket == nullptr) return false;
  TPerson* person = FindPersonBySocket(socket);
  if (person == nullptr) return false;
  DropPerson(person, kind);
  return true;
}

void ClientLink::DropPerson(TPerson* person, int kind) {
  const std::string userId = person->GetUserID();
  UnlistUser(userId);
  usersById_.erase(userId);
  Connection* connection = ConnectionOf(person->GetSocket());
  if (connection != nullptr) connection->person = nullptr;
  const auto found = std::find_if(PersonList_.begin(), PersonList_.end(),
                                  [person](const auto& listed) { return listed.get() == person; });
  std::unique_ptr<TPerson> removed = std::move(*found);
  PersonList_.erase(found);
  LogPeerLines(connection,
               {(kind == 1 ? "사용자 종료:"_cp949 : "사용자 강제종료:"_cp949) + userId});
}

void ClientLink::KillUser(const std::string& userId) {
  const auto found = usersById_.find(userId);
  if (found != usersById_.end()) KillPerson(found->second, true);
}

void ClientLink::KillPerson(TPerson* person, bool byOperator) {
  const std::string userId = person->GetUserID();
  QPointer<QTcpSocket> socket = person->GetSocket();
  UnlistUser(userId);
  // Closing emits the close event at once, which removes the user (and frees `person`).
  if (socket && socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
  const std::string line = "서버의 사용자 강제 종료 : "_cp949 + userId;
  if (byOperator) {
    log_.AddLog(line);
  } else {
    LogPeerLines(ConnectionOf(socket.data()), {line});
  }
  // A connection that was already gone sends no close event: drop the user here, so it
  // cannot stay listed (and be counted by every later keep-alive tick) for ever.
  const auto left = usersById_.find(userId);
  if (left != usersById_.end()) DropPerson(left->second, 2);
}

QTcpSocket* ClientLink::FindUserSocket(const std::string& userId) const {
  const auto found = usersById_.find(userId);
  if (found == usersById_.end() || found->second->GetSRMode() == 1) return nullptr;
  return found->second->GetSocket();
}

bool ClientLink::IsUserConnected(const std::string& userId) const {
  return usersById_.contains(userId);
}

void ClientLink::KillListedUser(const std::string& entry) {
  if (!entry.empty()) KillUser(std::string(TrimBlanks(entry)));
}

void ClientLink::ListUser(const std::string& userId) {
  ListedUsers_.push_back(userId);
  emit listedUsersChanged();
}

void ClientLink::UnlistUser(const std::string& userId) {
  const auto found = std::find(ListedUsers_.begin(), ListedUsers_.end(), userId);
  if (found != ListedUsers_.end()) ListedUsers_.erase(found);
  emit listedUsersChanged();
}

void ClientLink::ClearListedUsers() {
  ListedUsers_.clear();
  emit listedUsersChanged();
}

TPerson* ClientLink::FindPersonBySocket(QTcpSocket* socket) const {
  const Connection* connection = ConnectionOf(socket);
  return connection != nullptr ? connection->person : nullptr;
}

void ClientLink::SetAliveCheck(bool enabled) {
  if (enabled) {
    chkAliveTimer_.start(kAliveCheckIntervalMs);
  } else {
    chkAliveTimer_.stop();
  }
}

void ClientLink::chkAliveTimerTimer() {
  // Count first, then force off: a removal changes the list, and every user must be counted
  // exactly once in the tick.
  std::vector<std::string> overLimit;
  for (const auto& person : PersonList_) {
    person->IncPing();
    if (person->GetPingCount() > kMaxMissedPings) overLimit.push_back(person->GetUserID());
  }
  for (const std::string& userId : overLimit) {
    const auto found = usersById_.find(userId);
    if (found == usersById_.end()) continue;
    TPerson* person = found->second;
    LogPeerLines(ConnectionOf(person->GetSocket()),
                 {"Client 사용자<"_cp949 + userId + "> : 응답이 없어 강제 종료 합니다."_cp949});
    KillPerson(person, false);
  }
}

bool ClientLink::SendFrame(QTcpSocket* socket, const std::string& frame) {
  if (socket == nullptr || socket->state() != QAbstractSocket::ConnectedState) return false;
  // A peer that never reads would make the server hold ever more of what it is sent.
  if (socket->bytesToWrite() + static_cast<qint64>(frame.size()) > kMaxUnsentBytes) {
    CloseUnread(socket);
    return false;
  }
  const qint64 written = socket->write(frame.data(), static_cast<qint64>(frame.size()));
  if (Connection* connection = ConnectionOf(socket); connection != nullptr && written > 0) {
    connection->written += written;
  }
  return written == static_cast<qint64>(frame.size());
}

void ClientLink::CloseUnread(QTcpSocket* socket) {
  const std::string address = PeerAddress(*socket);
  TPerson* person = FindPersonBySocket(socket);
  if (person == nullptr) {
    refusals_.Add("unread " + address, "Client connection not reading, closed : " + address);
    socket->abort();
    return;
  }
  LogPeerLines(ConnectionOf(socket),
               {"Client user <" + person->GetUserID() + "> : more than " +
                std::to_string(kMaxUnsentBytes) + " bytes not read, forced off : " + address});
  KillPerson(person, false);
}

void ClientLink::BroadcastNotice(const std::string& code) {
  std::vector<UserSnapshot> users;
  for (const auto& person : PersonList_) {
    users.push_back({person->GetUserID(), person->GetSocket(), person->GetSRMode()});
  }
  for (const UserSnapshot& user : users) {
    if (user.srMode == 1) {
      log_.AddLog(user.userId + "송수신모듈 No BroadCast"_cp949);
      continue;
    }
    const std::string frame = NoticeFrame(code, user.userId);
    SendFrame(user.socket.data(), frame);
    log_.AddLog("통지 broad Cast :"_cp949 + user.userId + frame);
  }
}

void ClientLink::ApplyClientNotiTime() {
  const int seconds = settings_.gbCLIENT_NOTI_TIME;
  if (seconds > 0) {
    ClientMsgTimer_.start(static_cast<int>(std::min<qint64>(qint64{seconds} * 1000, INT_MAX)));
  } else {
    ClientMsgTimer_.stop();
  }
}

void ClientLink::ClientMsgTimerTimer() {
  if (ClientAlertList_.empty()) return;
  SendPendingNotices();
}

void ClientLink::SendPendingNotices() {
  for (const std::string& entry : ClientAlertList_.TakeDistinct()) {
    const std::string code(Copy(entry, 1, kNoticeCodeWidth));
    const std::string target(Copy(entry, kNoticeCodeWidth + 1, entry.size()));
    if (target == "ALL") {
      BroadcastNotice(code);
    } else if (QTcpSocket* socket = FindUserSocket(target)) {
      SendFrame(socket, EntryNoticeFrame(entry));
    }
  }
}

void ClientLink::SendNoticesAtEndOfBatch() {
  // Only a positive time runs the notice timer; with any other value nothing else would send
  // the list, so it goes out now.
  if (settings_.gbCLIENT_NOTI_TIME <= 0) SendPendingNotices();
}

}  // namespace kovo::clients
