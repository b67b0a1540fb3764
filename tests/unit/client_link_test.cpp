// The client-user link over loopback, with the client program peer: login, duplicate login,
// pings, approver calls, the keep-alive check, notices and the connection guard.

#include "server/clients/client_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/ini.h"
#include "platform/text.h"
#include "server/clients/client_frames.h"
#include "server/window/user_list_model.h"
#include "tests/peers/client_peer.h"
#include "tests/support/clock_phase.h"
#include "tests/support/idle_connections.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"
#include "tests/support/wait_for.h"

namespace kovo::clients {
namespace {

using peers::ClientPeer;

const std::string kCY =
    "\x02"
    "CY"
    "\x03";
const std::string kCN =
    "\x02"
    "CN"
    "\x03";
const std::string kSR1 =
    "\x02"
    "SR1"
    "\x03";
const std::string kSR0 =
    "\x02"
    "SR0"
    "\x03";
const std::string kFY =
    "\x02"
    "FY"
    "\x03";
const std::string kFN =
    "\x02"
    "FN"
    "\x03";
const std::string kCall =
    "\x02"
    "F"
    "\x03";

std::string LoginFrame(const std::string& userId, char flag) {
  std::string id = userId;
  id.resize(10, ' ');
  return "\x02"
         "C" +
         id + "SR" + flag + "\x03";
}

class ClientLinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }

  void SetUp() override {
    config_.Up_TransPort = 0;  // any free port
    ASSERT_TRUE(link_.Open()) << link_.errorString().toStdString();
  }

  std::unique_ptr<ClientPeer> Connect() {
    auto peer = std::make_unique<ClientPeer>();
    peer->ConnectTo("127.0.0.1", link_.serverPort());
    EXPECT_TRUE(WaitFor([&] { return peer->connected(); }));
    return peer;
  }

  // A peer logged in as `userId`, with the login's answers received.
  std::unique_ptr<ClientPeer> LoginAs(const std::string& userId, char flag = '0') {
    auto peer = Connect();
    peer->Login(userId, flag);
    const std::size_t answers = (flag == '0' || flag == '1') ? 2 : 1;
    EXPECT_TRUE(WaitFor([&] { return peer->frames().size() >= answers; })) << userId;
    return peer;
  }

  // Every frame the server sent to `peer` before this call has arrived afterwards: the answer
  // to a call for an approver nobody is must come after them.
  void Sync(ClientPeer& peer) {
    const auto countFN = [&] {
      return std::count(peer.frames().begin(), peer.frames().end(), kFN);
    };
    const auto before = countFN();
    peer.CallApprover("?");
    ASSERT_TRUE(WaitFor([&] { return countFN() > before; }));
  }

  bool Logged(const std::string& line) const {
    const auto lines = log_.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool WaitForLog(const std::string& line) {
    return WaitFor([&] { return Logged(line); });
  }
  std::size_t CountLines(const std::string& line) const {
    const auto lines = log_.lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }

  TPerson* Person(const std::string& userId) {
    for (const auto& person : link_.PersonList()) {
      if (person->GetUserID() == userId) return person.get();
    }
    return nullptr;
  }

  std::vector<std::string> Listed() const {
    std::vector<std::string> ids;
    for (const auto& person : link_.PersonList()) ids.push_back(person->GetUserID());
    return ids;
  }

  RecordingLog log_;
  SharedSettings settings_;
  ServerConfig config_;
  ClientLink link_{log_, settings_, config_};
};

TEST(ClientFramesTest, NoticeFramesFitTheIdToTenBytes) {
  struct Case {
    std::string code, userId, frame;
  } cases[] = {
      {"0110100", "kim",
       "\x02"
       "Q0110100kim       \x03"},
      {"0200300", "abcdefghijkl",
       "\x02"
       "Q0200300abcdefghij\x03"},
      {"0200300", "김철수"_cp949,
       "\x02"
       "Q0200300" +
           "김철수"_cp949 + "    \x03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoticeFrame(c.code, c.userId), c.frame) << c.userId;
    EXPECT_EQ(c.frame.size(), 20u);
    EXPECT_EQ(EntryNoticeFrame(c.code + c.userId), c.frame) << c.userId;
  }
}

TEST_F(ClientLinkTest, LoginAnswersWithAcceptanceThenTheModeFrame) {
  struct Case {
    std::string userId;
    char flag;
    std::vector<std::string> answers;
    int srMode;
  } cases[] = {
      {"kim", '1', {kCY, kSR1}, 1},
      {"lee", '0', {kCY, kSR0}, 0},
      {"김철수"_cp949, '0', {kCY, kSR0}, 0},
      {"park", 'x', {kCY}, 0},  // unknown flag: logged in, no mode frame
  };
  std::vector<std::unique_ptr<ClientPeer>> peers;
  std::vector<std::string> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userId);
    log_.clear();
    auto peer = LoginAs(c.userId, c.flag);
    Sync(*peer);
    auto frames = peer->frames();
    frames.pop_back();  // the sync answer
    EXPECT_EQ(frames, c.answers);
    ASSERT_NE(Person(c.userId), nullptr);
    EXPECT_EQ(Person(c.userId)->GetSRMode(), c.srMode);
    EXPECT_EQ(Person(c.userId)->GetPingCount(), 0);

    const std::string text = LoginFrame(c.userId, c.flag);
    // The frames' bytes as they came (the log escapes STX and ETX as it writes them).
    std::vector<std::string> expected = {text, "사용자 접속 : "_cp949 + c.userId,
                                         "rcvtext : " + text, "userid  : " + c.userId};
    if (c.flag == 'x') {
      expected.push_back("자동송수신 flag 송신 오류 => 수신내역 : "_cp949 + text);
    }
    const auto lines = log_.lines();
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    ids.push_back(c.userId);
    peers.push_back(std::move(peer));
  }
  EXPECT_EQ(Listed(), ids);
  EXPECT_EQ(link_.ListedUsers(), ids);
  // The operator's box shows the ids readably and gives back their exact bytes.
  window::UserListModel box;
  box.SetUsers(link_.ListedUsers());
  const QModelIndex third = box.index(2);
  EXPECT_EQ(box.data(third).toString(), QString::fromUtf8("김철수"));
  EXPECT_EQ(box.data(third, window::UserListModel::kUserIdRole).toByteArray().toStdString(),
            "김철수"_cp949);
}

TEST_F(ClientLinkTest, DuplicateLoginIsRefusedAndClosedWithoutTouchingTheFirst) {
  auto first = LoginAs("kim");
  auto second = Connect();
  second->Login("kim", '1');
  ASSERT_TRUE(WaitFor([&] { return second->closed(); }));
  EXPECT_EQ(second->frames(), std::vector<std::string>{kCN});

  Sync(*first);
  EXPECT_TRUE(first->connected());
  EXPECT_EQ(Listed(), std::vector<std::string>{"kim"});
  EXPECT_EQ(link_.ListedUsers(), std::vector<std::string>{"kim"});
  EXPECT_EQ(Person("kim")->GetSRMode(), 0);
}

// Texts that are no login, no ping and no approver call: logged, no answer, no user.
TEST_F(ClientLinkTest, UnrecognisedTextsAreLoggedAndNotAnswered) {
  const std::string login = LoginFrame("kim", '0');
  struct Case {
    std::vector<std::string> reads;
    std::string logLine;  // logged for them
  } cases[] = {
      {{"\x02"
        "Ckim       XX0\x03"},
       "UserID 수신 오류 => 수신내역 : \x02"
       "Ckim       XX0\x03"_cp949},
      {{"\x02"
        "Ckim\x03"},
       "UserID 수신 오류 => 수신내역 : \x02"
       "Ckim\x03"_cp949},
      {{"hello"}, "오류패킷 수신 => 수신내역 : hello"_cp949},
      // Unframed text runs to the next STX, not past it.
      {{"hello\x02"
        "Ckim\x03"},
       "오류패킷 수신 => 수신내역 : hello"_cp949},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logLine);
    log_.clear();
    auto peer = Connect();
    for (const std::string& read : c.reads) peer->SendRaw(read);
    ASSERT_TRUE(WaitForLog(c.logLine));
    Sync(*peer);
    EXPECT_EQ(peer->frames(), std::vector<std::string>{kFN});
    EXPECT_TRUE(link_.PersonList().empty());
  }
}

// What the lines of a long frame show of it ends on a whole cp949 character: a refused login
// whose 120th byte opens a double-byte character.
TEST_F(ClientLinkTest, AFramesLinesEndOnAWholeCharacter) {
  const std::string frame =
      "\x02"
      "C" +
      std::string(117, 'A') + "가나"_cp949 + "\x03";
  auto peer = Connect();
  peer->SendRaw(frame);
  Sync(*peer);
  const auto lines = log_.lines();
  const auto refused = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("UserID 수신 오류 => 수신내역 : "_cp949);
  });
  ASSERT_NE(refused, lines.end());
  // The frame's own line, and the refusal's.
  for (const std::string& line : {lines.front(), *refused}) {
    EXPECT_EQ(text::blankBrokenCharacters(line), line) << line;
    EXPECT_TRUE(line.ends_with(std::string(110, 'A'))) << line;
  }
}

// A connection assembles its own frames: a login in two writes, and a login, a ping and an
// approver call in one write, are each read and answered.
TEST_F(ClientLinkTest, FramesInPiecesAndSeveralInOneWriteAreEachAnswered) {
  auto split = Connect();
  const std::string login = LoginFrame("kim", '0');
  split->SendRaw(login.substr(0, 6));
  QTest::qWait(50);
  EXPECT_TRUE(link_.PersonList().empty());
  split->SendRaw(login.substr(6));
  ASSERT_TRUE(WaitFor([&] { return split->frames().size() == 2; }));
  EXPECT_EQ(split->frames(), (std::vector<std::string>{kCY, kSR0}));

  auto joined = Connect();
  joined->SendRaw(LoginFrame("lee", '1') + "PINGlee" + "\x02" + "Fkim\x03");
  ASSERT_TRUE(WaitFor([&] { return joined->frames().size() == 3; }));
  EXPECT_EQ(joined->frames(), (std::vector<std::string>{kCY, kSR1, kFY}));
  EXPECT_TRUE(Logged("lee        PING Accepted"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"kim", "lee"}));
}

TEST_F(ClientLinkTest, PingResetsTheCountOfItsOwnConnectionOnly) {
  auto kim = LoginAs("kim");
  auto lee = LoginAs("lee");
  for (int i = 0; i < 3; ++i) link_.chkAliveTimerTimer();

  kim->SendPing();
  ASSERT_TRUE(WaitForLog("kim        PING Accepted"));
  EXPECT_EQ(Person("kim")->GetPingCount(), 0);
  EXPECT_EQ(Person("lee")->GetPingCount(), 3);

  // A ping naming another user, and one from a connection without a login, change nothing.
  kim->SendRaw("PINGlee");
  ASSERT_TRUE(WaitForLog("lee        PING Accepted"));
  auto anonymous = Connect();
  anonymous->SendRaw("PINGabcdefghijkl");
  ASSERT_TRUE(WaitForLog("abcdefghij PING Accepted"));
  EXPECT_EQ(Person("lee")->GetPingCount(), 3);
  Sync(*kim);
  EXPECT_EQ(kim->frames(), (std::vector<std::string>{kCY, kSR0, kFN}));  // pings get no answer
}

TEST_F(ClientLinkTest, ApproverCallReachesOnlyAnOrdinaryUserByExactId) {
  auto caller = LoginAs("clerk");
  auto lee = LoginAs("lee");
  auto module = LoginAs("mod", '1');

  caller->CallApprover("lee");
  ASSERT_TRUE(WaitFor([&] { return caller->hasFrame(kFY); }));
  ASSERT_TRUE(WaitFor([&] { return lee->approverCalls() == 1; }));
  EXPECT_TRUE(Logged("SERVER ---> CLIENT(승인자): "_cp949 + "lee : " + kFY));

  for (const std::string target : {"park", "mod", "lee "}) {
    SCOPED_TRACE(target);
    caller->clearReceived();
    log_.clear();
    caller->CallApprover(target);
    ASSERT_TRUE(WaitFor([&] { return caller->hasFrame(kFN); }));
    EXPECT_EQ(caller->frames(), std::vector<std::string>{kFN});
    EXPECT_TRUE(Logged("SERVER ---> CLIENT : " + kFN));
  }
  Sync(*lee);
  Sync(*module);
  EXPECT_EQ(lee->approverCalls(), 1);
  EXPECT_EQ(module->approverCalls(), 0);
}

TEST_F(ClientLinkTest, NoticesGoToTheirUserAndAllToEveryOrdinaryUser) {
  auto kim = LoginAs("kim");
  auto lee = LoginAs("lee");
  auto module = LoginAs("mod", '1');

  link_.AddClientAlert("0110100", "kim");
  link_.AddClientAlert("0110100", "kim");  // only logged
  link_.AddClientAlert("0200300", "ALL");
  link_.AddClientAlert("0112100", "nobody");  // not logged in: dropped silently
  link_.AddClientAlert("0113100", "mod");     // module: dropped silently
  EXPECT_EQ(link_.clientAlertList().entries(),
            (std::vector<std::string>{"0110100kim", "0200300ALL", "0112100nobody", "0113100mod"}));
  const auto added = log_.lines();
  EXPECT_EQ(std::count(added.begin(), added.end(), "Client Alert Message ADD : [0110100-kim]"), 2);

  log_.clear();
  link_.SendPendingNotices();
  EXPECT_TRUE(link_.clientAlertList().empty());
  const std::string kimAll =
      "\x02"
      "Q0200300kim       \x03";
  const std::string leeAll =
      "\x02"
      "Q0200300lee       \x03";
  EXPECT_EQ(log_.lines(), (std::vector<std::string>{"통지 broad Cast :kim"_cp949 + kimAll,
                                                    "통지 broad Cast :lee"_cp949 + leeAll,
                                                    "mod송수신모듈 No BroadCast"_cp949}));
  for (ClientPeer* peer : {kim.get(), lee.get(), module.get()}) Sync(*peer);
  EXPECT_EQ(kim->frames(), (std::vector<std::string>{kCY, kSR0,
                                                     "\x02"
                                                     "Q0110100kim       \x03",
                                                     kimAll, kFN}));
  EXPECT_EQ(lee->frames(), (std::vector<std::string>{kCY, kSR0, leeAll, kFN}));
  EXPECT_EQ(module->frames(), (std::vector<std::string>{kCY, kSR1, kFN}));
}

// The notice time decides whether the end of a batch sends the notices or leaves them to the
// notice timer.
TEST_F(ClientLinkTest, NoticeTimeDecidesWhenPendingNoticesGoOut) {
  auto kim = LoginAs("kim");
  const std::string notice =
      "\x02"
      "Q0110100kim       \x03";
  struct Case {
    int seconds;
    bool timerOn;
  } cases[] = {{0, false}, {5, true}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    kim->clearReceived();
    settings_.gbCLIENT_NOTI_TIME = c.seconds;
    link_.ApplyClientNotiTime();
    EXPECT_EQ(link_.ClientMsgTimer().isActive(), c.timerOn);
    if (c.timerOn) {
      EXPECT_EQ(link_.ClientMsgTimer().interval(), c.seconds * 1000);
    }

    link_.AddClientAlert("0110100", "kim");
    link_.SendNoticesAtEndOfBatch();
    Sync(*kim);
    EXPECT_EQ(kim->hasFrame(notice), !c.timerOn);
    EXPECT_EQ(link_.clientAlertList().empty(), !c.timerOn);
    if (c.timerOn) {
      link_.ClientMsgTimerTimer();
      Sync(*kim);
      EXPECT_TRUE(kim->hasFrame(notice));
      EXPECT_TRUE(link_.clientAlertList().empty());
    }
  }

  // The timer itself sends them.
  settings_.gbCLIENT_NOTI_TIME = 1;
  link_.ApplyClientNotiTime();
  kim->clearReceived();
  link_.AddClientAlert("0200300", "ALL");
  EXPECT_TRUE(WaitFor([&] {
    return kim->hasFrame(
        "\x02"
        "Q0200300kim       \x03");
  }));
}

TEST_F(ClientLinkTest, AliveCheckTimerFollowsTheOption) {
  EXPECT_FALSE(link_.chkAliveTimer().isActive());
  link_.SetAliveCheck(true);
  EXPECT_TRUE(link_.chkAliveTimer().isActive());
  EXPECT_EQ(link_.chkAliveTimer().interval(), 180000);
  link_.SetAliveCheck(false);
  EXPECT_FALSE(link_.chkAliveTimer().isActive());
}

TEST_F(ClientLinkTest, AliveCheckForcesOffEveryUserOverTheLimitAndCountsTheOthersOnce) {
  auto a = LoginAs("a");
  auto c = LoginAs("c");
  auto b = LoginAs("b");
  // a and b have missed five ticks, c none; after one more tick a and b are over the limit.
  for (int i = 0; i < 5; ++i) {
    Person("a")->IncPing();
    Person("b")->IncPing();
  }
  log_.clear();
  link_.chkAliveTimerTimer();

  EXPECT_EQ(Listed(), std::vector<std::string>{"c"});
  EXPECT_EQ(Person("c")->GetPingCount(), 1);
  EXPECT_EQ(link_.ListedUsers(), std::vector<std::string>{"c"});
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{"Client 사용자<a> : 응답이 없어 강제 종료 합니다."_cp949,
                                      "사용자 종료:a"_cp949, "서버의 사용자 강제 종료 : a"_cp949,
                                      "Client 사용자<b> : 응답이 없어 강제 종료 합니다."_cp949,
                                      "사용자 종료:b"_cp949, "서버의 사용자 강제 종료 : b"_cp949}));
  EXPECT_TRUE(WaitFor([&] { return a->closed() && b->closed(); }));
  EXPECT_TRUE(c->connected());

  // Five missed ticks are within the limit, the sixth is not.
  for (int i = 0; i < 4; ++i) link_.chkAliveTimerTimer();
  EXPECT_EQ(Listed(), std::vector<std::string>{"c"});
  link_.chkAliveTimerTimer();
  EXPECT_TRUE(Listed().empty());
}

// A user whose connection is already gone (its close event lost, or the socket object deleted)
// is dropped by the check instead of staying listed.
TEST_F(ClientLinkTest, AliveCheckEndsForAUserWhoseConnectionIsGone) {
  for (const bool deleteSocket : {false, true}) {
    SCOPED_TRACE(deleteSocket);
    auto kim = LoginAs("kim");
    QTcpSocket* socket = link_.FindUserSocket("kim");
    ASSERT_NE(socket, nullptr);
    socket->blockSignals(true);
    socket->abort();
    if (deleteSocket)
      delete socket;
    else
      socket->blockSignals(false);

    log_.clear();
    for (int i = 0; i < 6; ++i) link_.chkAliveTimerTimer();
    EXPECT_TRUE(link_.PersonList().empty());
    EXPECT_TRUE(link_.ListedUsers().empty());
    EXPECT_EQ(log_.lines(),
              (std::vector<std::string>{"Client 사용자<kim> : 응답이 없어 강제 종료 합니다."_cp949,
                                        "서버의 사용자 강제 종료 : kim"_cp949,
                                        "사용자 강제종료:kim"_cp949}));
  }
}

TEST_F(ClientLinkTest, OperatorDisconnectClosesTheSelectedUser) {
  auto kim = LoginAs("kim");
  auto lee = LoginAs("lee");
  QSignalSpy selectFirst(&link_, &ClientLink::listedUsersChanged);

  link_.KillListedUser("");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"kim", "lee"}));

  log_.clear();
  link_.KillListedUser(" lee ");
  EXPECT_EQ(Listed(), std::vector<std::string>{"kim"});
  EXPECT_EQ(link_.ListedUsers(), std::vector<std::string>{"kim"});
  EXPECT_GE(selectFirst.count(), 1);
  EXPECT_TRUE(Logged("서버의 사용자 강제 종료 : lee"_cp949));
  EXPECT_TRUE(WaitFor([&] { return lee->closed(); }));

  // A client closing its own connection leaves normally.
  log_.clear();
  kim->Disconnect();
  ASSERT_TRUE(WaitForLog("사용자 종료:kim"_cp949));
  EXPECT_TRUE(link_.PersonList().empty());
  EXPECT_TRUE(link_.ListedUsers().empty());
}

// Unframed text is complete once the peer pauses: a ping cut in two is one ping, not two
// error packets.
TEST_F(ClientLinkTest, APingSplitOverTwoWritesIsAPing) {
  auto kim = LoginAs("kim");
  log_.clear();
  kim->SendRaw("PI");
  QTest::qWait(50);
  kim->SendRaw("NGkim");
  ASSERT_TRUE(WaitForLog("kim        PING Accepted"));
  EXPECT_EQ(log_.lines(), (std::vector<std::string>{"PINGkim", "kim        PING Accepted"}));
}

// Error packets, unframed text that is no ping and refused logins alike: of one connection's
// only the first few are logged (a refused login cut to the length of a read's own line), the
// rest counted at its close with what else the connection's share of the log could not hold; a
// connection that sends nothing but them is closed past the longest frame (logged once a minute).
TEST_F(ClientLinkTest, ErrorPacketsAreLoggedWithinABoundAndTheirFloodsAreClosed) {
  LinkLimits limits;
  limits.rejectedLogLines = 3;
  link_.SetLimits(limits);
  const auto badLogin = [](char fill, std::size_t size) {
    return "\x02"
           "C" +
           std::string(size, fill) + "\x03";
  };
  const auto cut = [](const std::string& frame) {
    return std::string(text::cp949Head(frame, ClientLink::kLoggedFrameBytes));
  };
  const std::string junk = "오류패킷 수신 => 수신내역 : "_cp949;
  const std::string refused = "UserID 수신 오류 => 수신내역 : "_cp949;
  struct Case {
    const char* what;
    std::string prefix;  // of the lines that log them
    std::string five;    // five of them
    std::vector<std::string> logged;
    // Frames not logged: two of the five, and for the long refused logins the call that Sync
    // sends too, past the share of a connection that has not logged in.
    int heldAtClose;
    // Two pieces with a pause between, each under the longest frame, together over it.
    std::string flood1, flood2;
  };
  const Case cases[] = {
      {"unframed text",
       junk,
       "junk1\x02\x03junk2\x02\x03junk3\x02\x03junk4\x02\x03junk5\x02\x03",
       {junk + "junk1", junk + "junk2", junk + "junk3"},
       2,
       std::string(2100, 'x'),
       std::string(2100, 'y')},
      {"refused logins",
       refused,
       badLogin('A', 200) + badLogin('B', 200) + badLogin('C', 200) + badLogin('D', 200) +
           badLogin('E', 200),
       {refused + cut(badLogin('A', 200)), refused + cut(badLogin('B', 200)),
        refused + cut(badLogin('C', 200))},
       3,
       badLogin('x', 4000),
       badLogin('y', 4000)},
  };
  std::size_t overlong = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    auto peer = Connect();
    peer->SendRaw(c.five);
    Sync(*peer);
    std::vector<std::string> logged;
    for (const std::string& line : log_.lines()) {
      if (line.starts_with(c.prefix)) logged.push_back(line);
    }
    EXPECT_EQ(logged, c.logged);
    peer->Disconnect();
    EXPECT_TRUE(WaitForLog("Client connection closed : " + std::to_string(c.heldAtClose) +
                           " more frames not logged : 127.0.0.1"));

    auto flood = Connect();
    flood->SendRaw(c.flood1);
    QTest::qWait(ClientLink::kUnframedWaitMs + 300);
    EXPECT_FALSE(flood->closed());
    flood->SendRaw(c.flood2);
    ASSERT_TRUE(WaitFor([&] { return flood->closed(); }));
    overlong += CountLines("오류패킷 수신 => 길이 초과로 연결 종료 : 127.0.0.1"_cp949);
    EXPECT_TRUE(link_.PersonList().empty());
  }
  // One address's overlong closes: a line a minute.
  EXPECT_EQ(overlong, 1u);
}

// Connections that never log in, silent or trickling a login that never ends, take no user's
// room: a user logs in at once among hundreds of them and stays, they are closed within the
// login time (the oldest at once for newcomers), and one line logs them all.
TEST_F(ClientLinkTest, ConnectionsThatNeverLogInLeaveTheRoomToUsers) {
  LinkLimits limits;
  limits.clientMaxConnections = 16;
  limits.loginSeconds = 2;
  link_.SetLimits(limits);
  IdleConnections silent(link_.serverPort(), 300);
  IdleConnections trickling(link_.serverPort(), 4);
  ASSERT_TRUE(WaitFor([&] { return silent.Connected() && trickling.Connected(); }));
  QTimer trickle;
  bool started = false;
  QObject::connect(&trickle, &QTimer::timeout, [&] {
    trickling.SendToEach(started ? "x" : "\x02");
    started = true;
  });
  trickle.start(100);

  auto kim = LoginAs("kim");
  EXPECT_EQ(kim->frames(), (std::vector<std::string>{kCY, kSR0}));
  // The newest wait for their time: trickling does not put it off.
  EXPECT_EQ(trickling.Closed(), 0u);
  ASSERT_TRUE(WaitFor([&] { return silent.Closed() == 300 && trickling.Closed() == 4; }))
      << silent.Closed() << " " << trickling.Closed();
  Sync(*kim);
  EXPECT_TRUE(kim->connected());
  EXPECT_EQ(Listed(), std::vector<std::string>{"kim"});
  const auto lines = log_.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.starts_with("Client connection not logged in, closed : ");
                          }),
            1);
}

// The login time is kept to the millisecond: a login given 125 ms before it is accepted, also
// when the clock stands where a coarse timer of that length would fire 250 ms early.
TEST_F(ClientLinkTest, ALoginJustBeforeTheLoginTimeIsAccepted) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  LinkLimits limits;
  limits.loginSeconds = 5;
  link_.SetLimits(limits);
  // A coarse timer of 5 s started now would fire 250 ms early.
  ASSERT_TRUE(WaitForClockPhase(370, 390));
  const auto connected = steady_clock::now();
  auto peer = Connect();
  WaitFor([&] { return steady_clock::now() - connected >= milliseconds(4875); }, 6000);
  ASSERT_FALSE(peer->closed());
  peer->Login("kim", '0');
  ASSERT_TRUE(WaitFor([&] { return peer->frames().size() == 2 || peer->closed(); }));
  EXPECT_EQ(peer->frames(), (std::vector<std::string>{kCY, kSR0}));
}

// Past the cap of logged-in connections a login is refused and closed, also on a connection
// opened before the cap was reached; a new connection is closed at once.
TEST_F(ClientLinkTest, LoginsPastTheCapAreRefused) {
  LinkLimits limits;
  limits.clientMaxConnections = 2;
  link_.SetLimits(limits);
  auto early = Connect();
  auto kim = LoginAs("kim");
  auto lee = LoginAs("lee");
  early->Login("park", '0');
  ASSERT_TRUE(WaitFor([&] { return early->closed(); }));
  EXPECT_EQ(early->frames(), std::vector<std::string>{kCN});
  auto late = std::make_unique<ClientPeer>();
  late->ConnectTo("127.0.0.1", link_.serverPort());
  EXPECT_TRUE(WaitFor([&] { return late->closed(); }));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"kim", "lee"}));
  EXPECT_TRUE(
      Logged("Client connection refused : 2 connections open, the most "
             "CLIENT_MAX_CONNECTIONS allows"));

  // A user that leaves makes room again.
  lee->Disconnect();
  ASSERT_TRUE(WaitForLog("사용자 종료:lee"_cp949));
  auto park = LoginAs("park");
  EXPECT_EQ(park->frames(), (std::vector<std::string>{kCY, kSR0}));
}

TEST_F(ClientLinkTest, OversizedReadClosesTheConnection) {
  auto kim = LoginAs("kim");
  kim->SendRaw("\x02" + std::string(64 * 1024, 'x'));
  ASSERT_TRUE(WaitFor([&] { return kim->closed(); }));
  EXPECT_TRUE(Logged("오류패킷 수신 => 길이 초과로 연결 종료 : 127.0.0.1"_cp949));
  EXPECT_TRUE(WaitForLog("사용자 종료:kim"_cp949));
  EXPECT_TRUE(link_.PersonList().empty());
  for (const std::string& line : log_.lines()) {
    EXPECT_LE(line.size(), std::size_t{ClientLink::kMaxReadBytes + 40});
  }
}

// A user that never reads what it is sent is forced off, and logged as a user forced off, once
// more than kMaxUnsentBytes of it wait; a user that reads goes on.
TEST_F(ClientLinkTest, AUserThatNeverReadsIsForcedOffPastTheUnsentBound) {
  IdleConnections deaf(link_.serverPort(), 1);
  ASSERT_TRUE(WaitFor([&] { return deaf.Connected(); }));
  deaf.SendToEach(LoginFrame("deaf", '0'));
  ASSERT_TRUE(WaitFor([&] { return Person("deaf") != nullptr; }));
  auto kim = LoginAs("kim");
  // 20 bytes a user each: a few MB in all, far more than the sockets' buffers hold.
  for (int i = 0; i < 200000 && Person("deaf") != nullptr; ++i) {
    link_.BroadcastNotice("0200300");
    if (i % 100 == 0) QCoreApplication::processEvents();
  }
  EXPECT_EQ(Person("deaf"), nullptr);
  // Its connection is closed once the peer takes what was written before.
  EXPECT_TRUE(WaitFor([&] {
    char buffer[65536];
    while (::recv(deaf.fds()[0], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    return deaf.Closed() == 1;
  }));
  EXPECT_TRUE(
      Logged("Client user <deaf> : more than 262144 bytes not read, forced off : "
             "127.0.0.1"));
  EXPECT_TRUE(Logged("서버의 사용자 강제 종료 : deaf"_cp949));
  Sync(*kim);
  EXPECT_TRUE(kim->connected());
  EXPECT_EQ(Listed(), std::vector<std::string>{"kim"});
}

// CLIENT_ALLOW names who may reach the client link: a connection from another address is closed
// at once, logged once a minute per address; one from a named address or network is served.
TEST_F(ClientLinkTest, OnlyThePeersClientAllowNamesAreServed) {
  TestConfigFolder folder;
  folder.writeConfig("[LIMITS]\r\nCLIENT_ALLOW=127.0.0.1, 127.0.5.0/24, nowhere\r\n");
  RecordingLog settings;
  const LinkLimits limits = ReadLinkLimits(IniFile(folder.configIniPath()), settings);
  link_.SetAllowedPeers(AllowedNetworks::Parse(limits.clientAllow, "CLIENT_ALLOW", settings));
  EXPECT_EQ(settings.lines(), std::vector<std::string>{"config.ini LIMITS CLIENT_ALLOW entry "
                                                       "nowhere is neither an address nor a "
                                                       "network, left out"});
  struct Case {
    const char* from;
    bool served;
  } cases[] = {
      {"127.0.0.2", false}, {"127.0.0.2", false}, {"127.0.0.1", true},
      {"127.0.5.9", true},  {"127.0.6.1", false},
  };
  int user = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    ClientPeer peer;
    peer.ConnectTo("127.0.0.1", link_.serverPort(), QHostAddress(QString(c.from)));
    ASSERT_TRUE(WaitFor([&] { return peer.connected() || peer.closed(); }));
    const std::string userId = "user" + std::to_string(++user);
    peer.Login(userId, '0');
    ASSERT_TRUE(WaitFor([&] { return peer.frames().size() == 2 || peer.closed(); }));
    EXPECT_EQ(peer.frames().size(), c.served ? 2u : 0u);
    EXPECT_EQ(Person(userId) != nullptr, c.served);
  }
  EXPECT_EQ(CountLines("Client connection refused, address not allowed : 127.0.0.2"), 1u);
  EXPECT_EQ(CountLines("Client connection refused, address not allowed : 127.0.6.1"), 1u);
}

// An entry admits exactly the peers inside its network; an IPv4 peer meets an IPv6 network as
// its IPv4-mapped address; an address written short is left out with a line.
TEST(AllowedNetworksTest, AnEntryAdmitsExactlyThePeersInsideItsNetwork) {
  struct Case {
    const char* entry;
    std::vector<const char*> admitted, refused;
  } cases[] = {
      {"::/0", {"::1", "fe80::1", "127.0.0.1", "::ffff:10.1.2.3"}, {}},
      {"::1", {"::1"}, {"127.0.0.1", "::2"}},
      {"0.0.0.0/0", {"127.0.0.1", "::ffff:10.1.2.3"}, {"::1"}},
      {"::ffff:0:0/96", {"127.0.0.1", "::ffff:10.1.2.3"}, {"::1", "::2"}},
      {"::ffff:10.0.0.0/104", {"10.9.9.9"}, {"11.0.0.1", "::1"}},
      {"::/64", {"::1", "10.9.9.9"}, {"fe80::1"}},
      {"fe80::/10", {"fe80::1"}, {"::1", "127.0.0.1"}},
      {"127.0.0.1", {"127.0.0.1", "::ffff:127.0.0.1"}, {"127.0.0.2", "::1"}},
      {"10.0.0.0/255.0.0.0", {"10.1.2.3"}, {"11.1.2.3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    RecordingLog log;
    const AllowedNetworks allowed = AllowedNetworks::Parse({c.entry}, "CLIENT_ALLOW", log);
    EXPECT_TRUE(log.lines().empty());
    for (const char* peer : c.admitted) EXPECT_TRUE(allowed.Allows(QHostAddress(peer))) << peer;
    for (const char* peer : c.refused) EXPECT_FALSE(allowed.Allows(QHostAddress(peer))) << peer;
  }
  for (const char* shorthand : {"127.1", "127.0.1", "2130706433", "0x7f.0.0.1", "127.000.0.1",
                                "10/8", "127.1/32", "::ffff:127.1", "10.0.0.0/33", "nowhere"}) {
    SCOPED_TRACE(shorthand);
    RecordingLog log;
    const AllowedNetworks allowed =
        AllowedNetworks::Parse({shorthand, "192.0.2.1"}, "CLIENT_ALLOW", log);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"config.ini LIMITS CLIENT_ALLOW entry " +
                                                    std::string(shorthand) +
                                                    " is neither an address nor a network, left "
                                                    "out"});
    EXPECT_FALSE(allowed.Allows(QHostAddress("127.0.0.1")));
    EXPECT_TRUE(allowed.Allows(QHostAddress("192.0.2.1")));
  }
}

TEST_F(ClientLinkTest, CloseDropsEveryConnectionAndUser) {
  auto kim = LoginAs("kim");
  auto anonymous = Connect();
  link_.Close();
  EXPECT_FALSE(link_.isListening());
  EXPECT_TRUE(link_.PersonList().empty());
  EXPECT_TRUE(link_.ListedUsers().empty());
  EXPECT_TRUE(WaitFor([&] { return kim->closed() && anonymous->closed(); }));
}

}  // namespace
}  // namespace kovo::clients
