// The object service over loopback: clients on threads of their own call a service whose main
// thread runs an event loop, as the server's does; each object has its own connection to a
// fresh test database.

#include "server/object/object_service.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/core/busy_flags.h"
#include "server/core/link_limits.h"
#include "server/numbering/message_numbering.h"
#include "server/object/client/object_client.h"
#include "server/object/client/service_token.h"
#include "server/object/json_rpc.h"
#include "server/object/object_session.h"
#include "tests/support/clock_phase.h"
#include "tests/support/idle_connections.h"
#include "tests/support/object_client_thread.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::object {
namespace {

constexpr int kCallTimeoutMs = 20000;

// The server's state as the objects see it. Records every call and whether it ran on the main
// thread; `duringSend` runs inside CreatSendData.
class FakeWork final : public MainThreadWork {
 public:
  bool CreatSendData(const SendRequest& r) override {
    Record("CreatSendData " + r.upcode + ":" + r.userId + ":" + r.SrtNo + ":" + r.EndNo + ":" +
           r.sendTime);
    sendLockHeld = !gbSendLock.IsFree();
    if (sendError) std::rethrow_exception(sendError);
    return sendResult;
  }
  std::optional<char> BankOpenState(const std::string& Bankid, const std::string& Firmid) override {
    Record("BankOpenState " + Bankid + ":" + Firmid);
    const auto found = banks.find({Bankid, Firmid});
    if (found == banks.end()) return std::nullopt;
    return found->second;
  }
  void OpenAllBanks() override { Record("OpenAllBanks"); }
  void OpenBank(const std::string& Bankid, const std::string& Firmid) override {
    Record("OpenBank " + Bankid + ":" + Firmid);
  }
  std::string CommonNotice() override {
    Record("CommonNotice");
    return notice;
  }
  std::string SmsId() override {
    Record("SmsId");
    return smsId;
  }

  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }
  bool allOnMainThread() const { return allOnMainThread_; }

  bool sendResult = true;
  std::exception_ptr sendError;
  bool sendLockHeld = false;
  std::map<std::pair<std::string, std::string>, char> banks;
  std::string notice;
  std::string smsId;

 private:
  void Record(const std::string& call) {
    std::lock_guard lock(mutex_);
    if (QThread::currentThread() != TestCoreApplication().thread()) allOnMainThread_ = false;
    calls_.push_back(call);
  }

  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::atomic<bool> allOnMainThread_{true};
};

// A client that speaks raw lines, for what the client library never sends.
class LineClient {
 public:
  bool Connect(quint16 port) {
    socket_.connectToHost("127.0.0.1", port);
    return socket_.waitForConnected(kCallTimeoutMs);
  }
  // Gives `token` as the first request, as the client library does; the answer line.
  QByteArray Authenticate(const std::string& token) {
    Send(AuthenticationRequest(QString::fromStdString(token), 0));
    return ReadLine();
  }
  void Send(const QByteArray& bytes) {
    socket_.write(bytes);
    while (socket_.bytesToWrite() > 0 && socket_.waitForBytesWritten(kCallTimeoutMs)) {
    }
  }
  // The next answer line, or "(closed)" when the server closed the connection first, or
  // "(none)" when nothing came within `waitMs`.
  QByteArray ReadLine(int waitMs = kCallTimeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!socket_.canReadLine()) {
      if (socket_.state() != QAbstractSocket::ConnectedState) return "(closed)";
      if (timer.elapsed() > waitMs) return "(none)";
      socket_.waitForReadyRead(50);
    }
    return socket_.readLine().trimmed();
  }

 private:
  QTcpSocket socket_;
};

class ObjectServiceTest : public ::testing::Test {
 protected:
  ObjectServiceTest() : clock_(QDateTime(QDate(2024, 3, 15), QTime(9, 0))), useClock_(clock_) {
    TestCoreApplication();
    const db::Settings server = TestDatabase::serverSettings();
    folder_.writeDatabaseSection({{"HOST", server.host},
                                  {"PORT", server.port},
                                  {"NAME", db_.name()},
                                  {"USER", server.user}});
  }

  void SetUp() override {
    ASSERT_TRUE(service_.Start(QHostAddress(QHostAddress::LocalHost), 0))
        << service_.errorString().toStdString();
  }
  void TearDown() override { service_.Stop(); }

  // Runs `clientWork` on a thread of its own while this (the main) thread serves events.
  template <typename F>
  auto WhileServing(F clientWork) -> decltype(clientWork()) {
    auto result = std::async(std::launch::async, std::move(clientWork));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60000));
    return result.get();
  }

  // Runs `calls` with a client connected to the service, on the calling thread.
  template <typename F>
  auto ClientCalls(F calls) {
    ObjectClient client(kCallTimeoutMs);
    client.setToken(QString::fromStdString(service_.token()));
    if (!client.Connect("127.0.0.1", service_.port())) {
      throw std::runtime_error("cannot connect: " + client.errorString().toStdString());
    }
    return calls(client);
  }
  // The same on a thread of its own, while this thread serves.
  template <typename F>
  auto WithClient(F calls) {
    return WhileServing([this, calls] { return ClientCalls(calls); });
  }

  // The first answer line on a raw connection, or what came before it closed.
  static QByteArray ReadAnswer(int fd) {
    QByteArray answer;
    const bool ended = QTest::qWaitFor(
        [&] {
          char buffer[512];
          const ssize_t read = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
          if (read > 0) answer.append(buffer, read);
          return answer.endsWith('\n') || read == 0;
        },
        kCallTimeoutMs);
    return ended ? answer : answer + "(no more in time)";
  }

  // The log lines of clients turned away without the token, once the posted ones are in.
  std::vector<std::string> RefusalLines() {
    QTest::qWait(20);
    std::vector<std::string> lines;
    for (const std::string& line : log_.lines()) {
      if (line.starts_with("Object service client not authenticated")) lines.push_back(line);
    }
    return lines;
  }

  std::string Counter() {
    db::Result result =
        db_.connection().query("select maxdescno from descalloc where descdate = '20240315'");
    return result.next() ? result.value(0) : "(no row)";
  }

  TestDatabase db_;
  TestConfigFolder folder_;
  ManualClock clock_;
  ScopedClock useClock_;
  FakeWork work_;
  RecordingLog log_;
  ObjectService service_{work_, log_};
};

TEST_F(ObjectServiceTest, MaxSeqnoReservesRangesOfToday) {
  db_.connection().exec("insert into descalloc values (40, '20240314')");
  const auto [first, second] = WithClient([](ObjectClient& client) {
    const int a = client.Max_seqno(10);
    return std::pair(a, client.Max_seqno(5));
  });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 10);
  EXPECT_EQ(Counter(), "15");
  EXPECT_TRUE(gbDescLock.IsFree());

  // Numbering busy: -1 at once, the counter stays.
  ASSERT_TRUE(gbDescLock.TryTake());
  EXPECT_EQ(WithClient([](ObjectClient& client) { return client.Max_seqno(5); }), -1);
  EXPECT_FALSE(gbDescLock.IsFree());
  gbDescLock.Release();
  EXPECT_EQ(Counter(), "15");
}

// Two clients and the server's own numbering draw numbers at once: every number is handed out
// exactly once and the counter ends at the total.
TEST_F(ObjectServiceTest, ConcurrentReservationsNeverOverlap) {
  constexpr int kRangesPerClient = 15;
  constexpr int kRangeSize = 3;
  constexpr int kOwnNumbers = 15;
  const auto reserve = [this] {
    return ClientCalls([](ObjectClient& client) {
      std::vector<std::pair<int, int>> ranges;
      // Bounded by time, not by tries: a busy answer comes back far faster than a reservation
      // takes, so a loaded machine would use up any count of tries while the other holds.
      const QDeadlineTimer deadline(kCallTimeoutMs);
      while (ranges.size() < kRangesPerClient && !deadline.hasExpired()) {
        const int before = client.Max_seqno(kRangeSize);
        if (before >= 0) {
          ranges.emplace_back(before + 1, before + kRangeSize);
        } else {
          QThread::usleep(200);  // busy: ask again, as a client does
        }
      }
      return ranges;
    });
  };
  auto first = std::async(std::launch::async, reserve);
  auto second = std::async(std::launch::async, reserve);

  // Meanwhile the main thread numbers its own messages on its own connection.
  RecordingLog ownLog;
  numbering::MessageNumbering own(db_.connection(), ownLog);
  std::vector<std::pair<int, int>> ranges;
  const auto finished = [](auto& future) {
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };
  int ownNumbers = 0;
  while (!finished(first) || !finished(second) || ownNumbers < kOwnNumbers) {
    if (ownNumbers < kOwnNumbers) {
      if (const int number = own.GetNextDescNo(1); number > 0) {
        ranges.emplace_back(number, number);
        ++ownNumbers;
      }
    }
    QTest::qWait(1);
  }
  for (auto* client : {&first, &second}) {
    const auto clientRanges = client->get();
    EXPECT_EQ(clientRanges.size(), static_cast<std::size_t>(kRangesPerClient));
    ranges.insert(ranges.end(), clientRanges.begin(), clientRanges.end());
  }

  std::sort(ranges.begin(), ranges.end());
  int expectedNext = 1;
  for (const auto& [low, high] : ranges) {
    EXPECT_EQ(low, expectedNext) << "gap or overlap at " << low;
    expectedNext = high + 1;
  }
  EXPECT_EQ(Counter(), std::to_string(2 * kRangesPerClient * kRangeSize + kOwnNumbers));
}

// A database error ends the call with that error, as a statement's does, and both failures log
// their reason.
TEST_F(ObjectServiceTest, SendDescHandsTheRangeToTheMainThreadUnderTheSendLock) {
  struct Case {
    const char* label;
    bool lockTaken;
    bool result;
    std::exception_ptr error;
    int expected;
    std::string callError;  // what the client reads instead of a result
    std::vector<std::string> calls;
    std::vector<std::string> log;
  };
  const std::string call = "CreatSendData 0011000:김철수:1:25:143000";
  const std::string lockWait = "Lock wait timeout exceeded; try restarting transaction";
  const Case cases[] = {
      {"busy", true, true, nullptr, -1, "", {}, {}},
      {"built", false, true, nullptr, 1, "", {call}, {}},
      {"failed", false, false, nullptr, 0, "", {call}, {}},
      {"raised",
       false,
       true,
       std::make_exception_ptr(std::runtime_error("builder failed")),
       0,
       "",
       {call},
       {"CreatSendData Procedure Internal Error : 0011000:김철수:1:25 : builder failed"}},
      {"database error",
       false,
       true,
       std::make_exception_ptr(db::Error(lockWait, 1205)),
       0,
       lockWait,
       {call},
       {"CreatSendData Procedure Internal Error : 0011000:김철수:1:25 : 1205 " + lockWait}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    work_.sendResult = c.result;
    work_.sendError = c.error;
    work_.sendLockHeld = false;
    log_.clear();
    if (c.lockTaken) {
      ASSERT_TRUE(gbSendLock.TryTake());
    }
    // Numbers where texts are expected arrive as their decimal text.
    const auto [result, callError] = WithClient([](ObjectClient& client) {
      try {
        return std::pair(
            client.Call("cms_senddesc", {"0011000", "김철수", 1, "25", 143000}).toInt(),
            std::string());
      } catch (const ObjectCallError& error) {
        return std::pair(0, std::to_string(error.code()) + " " + error.what());
      }
    });
    if (c.lockTaken) {
      EXPECT_FALSE(gbSendLock.IsFree()) << "the object freed a flag it had not taken";
      gbSendLock.Release();
    }
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(callError, c.callError.empty() ? "" : "-32000 " + c.callError);
    std::vector<std::string> expectedCalls;
    for (const std::string& line : c.calls) expectedCalls.push_back(text::toCp949(line));
    EXPECT_EQ(work_.Calls(), expectedCalls);
    if (!c.calls.empty()) {
      EXPECT_TRUE(work_.sendLockHeld);
    }
    EXPECT_TRUE(gbSendLock.IsFree());
    QTest::qWait(20);  // log lines are posted to the main thread
    std::vector<std::string> expectedLog;
    for (const std::string& line : c.log) expectedLog.push_back(text::toCp949(line));
    EXPECT_EQ(log_.lines(), expectedLog);
  }
  EXPECT_TRUE(work_.allOnMainThread());
}

TEST_F(ObjectServiceTest, BankStateAndCommonMessagesComeFromTheMainThread) {
  work_.banks[{"03", "F001"}] = 'Y';
  work_.banks[{"04", "F002"}] = 'E';
  work_.notice = "공지 사항"_cp949;
  struct Case {
    const char* method;
    QJsonArray params;
    QString expected;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"Get_BankState", {"03", "F001", 1}, "Y", {"BankOpenState 03:F001"}},
      {"Get_BankState", {"04", "F002", "1"}, "E", {"BankOpenState 04:F002"}},
      {"Get_BankState", {"03", "F002", 1}, "Error", {"BankOpenState 03:F002"}},
      {"Get_BankState", {"03", "F001", 2}, "", {"OpenAllBanks"}},
      {"Get_BankState", {"03", "F001", 3}, "", {"OpenBank 03:F001"}},
      {"Get_BankState", {"03", "F001", 4}, "", {}},
      {"Get_Comm_Msg", {1}, "공지 사항", {"CommonNotice"}},
      {"Get_Comm_Msg", {2}, "", {"SmsId"}},  // before any SMS login answer
      {"Get_Comm_Msg", {"9"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " +
                 QJsonDocument(c.params).toJson(QJsonDocument::Compact).toStdString());
    const QJsonValue result =
        WithClient([&c](ObjectClient& client) { return client.Call(c.method, c.params); });
    EXPECT_EQ(result, QJsonValue(c.expected));
    EXPECT_EQ(work_.Calls(), c.calls);
  }
  EXPECT_TRUE(work_.allOnMainThread());
}

// Korean text crosses the wire as UTF-8 and is cp949 in the database; a failed statement is an
// error that leaves the object usable.
TEST_F(ObjectServiceTest, StatementsRunOnTheObjectsConnection) {
  db_.connection().exec("create table obj_rows (name varchar(20), amount int, note varchar(5))");
  const auto [error, packet, sameAsSelect2, time] = WithClient([](ObjectClient& client) {
    std::optional<ObjectCallError> failure;
    try {
      client.cms_select1("selec * from obj_rows");
    } catch (const ObjectCallError& e) {
      failure = e;
    }
    client.cms_insert1("insert into obj_rows values ('홍길동 ''甲''', 1500, null)");
    client.cms_insert2("insert into obj_rows values ('B', -7, 'x')");
    const QString select = "select name, amount, note from obj_rows order by amount desc";
    const QJsonValue first = client.Call("cms_select1", {select});
    const bool same = client.Call("cms_select2", {select}) == first &&
                      client.Call("AS_GetRecords", {"DSPSELECT2", select}) == first;
    return std::tuple(failure, first, same, client.cms_time());
  });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), rpc::kCallFailed);
  EXPECT_NE(std::string(error->what()).find("SQL syntax"), std::string::npos) << error->what();

  db::Result stored = db_.connection().query("select name from obj_rows where amount = 1500");
  ASSERT_TRUE(stored.next());
  EXPECT_EQ(stored.value(0), "홍길동 '甲'"_cp949);

  const QJsonObject expected = QJsonDocument::fromJson(R"({
      "fields": [{"name": "name", "type": "string", "size": 20},
                 {"name": "amount", "type": "integer", "size": 11},
                 {"name": "note", "type": "string", "size": 5}],
      "rows": [["홍길동 '甲'", "1500", null], ["B", "-7", "x"]]})")
                                   .object();
  EXPECT_EQ(packet.toObject(), expected);
  EXPECT_TRUE(sameAsSelect2);
  EXPECT_EQ(time, "20240315090000");
}

// What a client library never sends: each bad line gets its error and the connection goes on.
TEST_F(ObjectServiceTest, BadRequestsAreAnsweredAndKeepTheConnection) {
  const auto answers = WhileServing([this] {
    LineClient client;
    std::vector<QByteArray> lines;
    if (!client.Connect(service_.port())) return lines;
    client.Authenticate(service_.token());
    const QByteArray requests[] = {
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"cms_time\"\n",
        "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"cms_timer\",\"params\":[]}\n",
        "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"Max_seqno\",\"params\":[\"ten\"]}\n",
        "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"Max_seqno\",\"params\":[]}\n",
        "{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"cms_select1\",\"params\":[true]}\n",
        "{\"jsonrpc\":\"2.0\",\"id\":6,\"params\":[]}\n",
        "{\"jsonrpc\":\"2.0\",\"method\":7}\n",             // no id to answer with: null
        "{\"jsonrpc\":\"2.0\",\"method\":\"cms_time\"}\n",  // a notification: no answer
        "{\"jsonrpc\":\"2.0\",\"id\":\"x\",\"method\":\"CMS_TIME\"}\r\n",
        "[{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"Get_Comm_Msg\",\"params\":[5]},7]\n",
    };
    for (const QByteArray& request : requests) client.Send(request);
    for (int i = 0; i < 9; ++i) lines.push_back(client.ReadLine());
    lines.push_back(client.ReadLine(300));
    return lines;
  });
  const std::vector<QByteArray> expected = {
      R"({"error":{"code":-32700,)",
      R"({"error":{"code":-32601,"message":"Method not found: cms_timer"},"id":2,)",
      R"({"error":{"code":-32602,)",
      R"({"error":{"code":-32602,"message":"Invalid params: Max_seqno expects 1, got 0"},"id":4,)",
      R"({"error":{"code":-32602,)",
      R"({"error":{"code":-32600,"message":"Invalid Request"},"id":6,)",
      R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,)",
      R"({"id":"x","jsonrpc":"2.0","result":"20240315090000"})",
      R"([{"id":7,"jsonrpc":"2.0","result":""},{"error":{"code":-32600,)",
      "(none)",
  };
  ASSERT_EQ(answers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(answers[i].startsWith(expected[i])) << answers[i].toStdString();
  }
}

// A client's first request must give the service's token: any other first request, or another
// token, is answered -32003 and closed, and nothing it sent runs. Refusals are logged once per
// address a minute, with their count.
TEST_F(ObjectServiceTest, AClientWithoutTheTokenRunsNothingAndIsClosed) {
  db_.connection().exec("CREATE TABLE written (n INT)");
  const std::string token = service_.token();
  ASSERT_EQ(token.size(), 64u);
  const QByteArray insert =
      R"j({"jsonrpc":"2.0","id":1,"method":"cms_insert1","params":["INSERT INTO written VALUES (1)"]})j"
      "\n";
  const QByteArray notAuthenticated = R"("code":-32003,"message":"not authenticated"},"id":)";
  struct Case {
    const char* what;
    QByteArray first;
    QByteArray id;  // the answer's id
  };
  const Case cases[] = {
      {"a call first", insert, "1"},
      {"another token",
       R"({"jsonrpc":"2.0","id":"a","method":"rpc.auth","params":[")" + QByteArray(64, '0') +
           "\"]}\n",
       "\"a\""},
      {"the token cut short",
       R"({"jsonrpc":"2.0","id":2,"method":"rpc.auth","params":[")" +
           QByteArray::fromStdString(token.substr(0, 63)) + "\"]}\n",
       "2"},
      {"the token as a notification",
       R"({"jsonrpc":"2.0","method":"rpc.auth","params":[")" + QByteArray::fromStdString(token) +
           "\"]}\n",
       "null"},
      {"the token in a batch",
       R"([{"jsonrpc":"2.0","id":3,"method":"rpc.auth","params":[")" +
           QByteArray::fromStdString(token) + "\"]}]\n",
       "null"},
      {"no JSON", "hello\n", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The insert follows at once: a client that does not wait for the answer gets nothing run.
    const auto [answer, after] = WhileServing([&] {
      LineClient client;
      client.Connect(service_.port());
      client.Send(c.first + insert);
      const QByteArray answer = client.ReadLine();
      return std::pair(answer, client.ReadLine());
    });
    EXPECT_TRUE(answer.contains(notAuthenticated + c.id)) << answer.toStdString();
    EXPECT_EQ(after, "(closed)");
  }
  EXPECT_TRUE(QueryRows(db_.connection(), "SELECT n FROM written").empty());

  // With the token the same insert runs.
  const auto [accepted, inserted] = WhileServing([&] {
    LineClient client;
    client.Connect(service_.port());
    const QByteArray answer = client.Authenticate(token);
    client.Send(insert);
    return std::pair(answer, client.ReadLine());
  });
  EXPECT_EQ(accepted, R"({"id":0,"jsonrpc":"2.0","result":true})");
  EXPECT_EQ(inserted, R"({"id":1,"jsonrpc":"2.0","result":null})");
  EXPECT_EQ(QueryRows(db_.connection(), "SELECT n FROM written"), std::vector<std::string>{"1"});

  // The library gives the token by itself; with another one it reports the refusal.
  EXPECT_EQ(WithClient([](ObjectClient& client) { return client.cms_time(); }), "20240315090000");
  const auto [connected, refused, why] = WhileServing([&] {
    ObjectClient client(kCallTimeoutMs);
    client.setToken(QString(64, '1'));
    const bool ok = client.Connect("127.0.0.1", service_.port());
    return std::tuple(ok, client.refused(), client.errorString().toStdString());
  });
  EXPECT_FALSE(connected);
  EXPECT_TRUE(refused) << why;

  // Seven refusals: one line for the first; the others are counted into one line once the
  // minute is over.
  EXPECT_EQ(RefusalLines(), std::vector<std::string>{
                                "Object service client not authenticated, closed : 127.0.0.1"});
  clock_.advanceSeconds(60);
  WhileServing([&] {
    LineClient client;
    client.Connect(service_.port());
    client.Send(insert);
    return client.ReadLine();
  });
  EXPECT_EQ(RefusalLines().back(),
            "Object service client not authenticated, closed : 127.0.0.1 (6 more since the last "
            "line)");
}

// A line past the limit closes only its own connection; a client that leaves in the middle of a
// call disturbs nobody; the last object to go fires the automation hook.
TEST_F(ObjectServiceTest, ConnectionsEndOnTheirOwn) {
  QSignalSpy created(&service_, &ObjectService::objectCreated);
  QSignalSpy released(&service_, &ObjectService::objectReleased);
  QSignalSpy last(&service_, &ObjectService::lastObjectReleased);

  const auto [flooded, leaver, stayer] = WhileServing([this] {
    ObjectClient stayer(kCallTimeoutMs);
    stayer.setToken(QString::fromStdString(service_.token()));
    stayer.Connect("127.0.0.1", service_.port());
    stayer.cms_time();

    LineClient flooder;
    flooder.Connect(service_.port());
    flooder.Authenticate(service_.token());
    flooder.Send(QByteArray(ObjectSession::kMaxLineBytes + 1, 'x'));
    const QByteArray flooded = flooder.ReadLine();

    LineClient leaver;
    leaver.Connect(service_.port());
    leaver.Authenticate(service_.token());
    leaver.Send(R"j({"jsonrpc":"2.0","id":1,"method":"cms_select1","params":["select sleep(1)"]})j"
                "\n");
    // Gone before the answer.
    return std::tuple(flooded, leaver.ReadLine(100), stayer.Max_seqno(4));
  });
  EXPECT_EQ(flooded, "(closed)");
  EXPECT_TRUE(QTest::qWaitFor([&] {
    const std::vector<std::string> lines = log_.lines();
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("Object service request line over 16777216 bytes, closed : ");
    });
  }));
  EXPECT_EQ(leaver, "(none)");
  EXPECT_EQ(stayer, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return service_.liveObjects() == 0; }, 10000));
  EXPECT_EQ(created.size(), 3);
  EXPECT_EQ(released.size(), 3);
  EXPECT_EQ(last.size(), 1);
}

// Stop() does not wait for a main-thread call it refuses: the waiting object gives up, its
// client sees the connection close and the work is never run.
TEST_F(ObjectServiceTest, StopRefusesPendingHandOvers) {
  std::atomic<bool> connected = false;
  std::promise<void> goOn;
  auto client = std::async(std::launch::async, [&, go = goOn.get_future()] {
    LineClient line;
    line.Connect(service_.port());
    line.Authenticate(service_.token());
    line.Send(R"({"jsonrpc":"2.0","id":1,"method":"cms_time"})"
              "\n");
    connected = line.ReadLine() != "(closed)";
    go.wait();
    line.Send(R"({"jsonrpc":"2.0","id":2,"method":"Get_Comm_Msg","params":[1]})"
              "\n");
    return line.ReadLine();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected.load(); }, 10000));
  // From here this thread serves nothing until Stop().
  goOn.set_value();
  QThread::msleep(300);  // the object posts its hand-over meanwhile

  QElapsedTimer timer;
  timer.start();
  service_.Stop();
  EXPECT_LT(timer.elapsed(), 3000);
  EXPECT_EQ(client.get(), "(closed)");
  EXPECT_TRUE(work_.Calls().empty());
}

// A database with no connection left: it answers every connection at once with error 1040, as
// MariaDB does.
class FullDatabase {
 public:
  FullDatabase() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const QByteArray error = QByteArray("\xFF\x10\x04", 3) + "Too many connections";
        socket->write(QByteArray(1, static_cast<char>(error.size())) + QByteArray(3, '\0') + error);
        socket->disconnectFromHost();
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  QTcpServer server_;
};

// The database refuses the object's connection: the object lives on without one (its clock
// still answers), the refusal is logged with the database's error, and the client's calls that
// need the database fail with that error in the database's own words.
TEST(ObjectServiceWithoutDatabaseTest, ObjectLivesOnWithoutAConnectionAndTellsWhy) {
  TestCoreApplication();
  FullDatabase full;
  struct Case {
    const char* label;
    std::string port;
    std::string error;  // its beginning
  };
  const Case cases[] = {
      {"nothing listens", "1", "2002 Can't connect to server on '127.0.0.1'"},
      {"no connection left", std::to_string(full.port()), "1040 Too many connections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestConfigFolder folder;
    folder.writeDatabaseSection({{"HOST", "127.0.0.1"}, {"PORT", c.port}, {"NAME", "KOVOMS"}});
    FakeWork work;
    RecordingLog log;
    ObjectService service(work, log);
    ASSERT_TRUE(service.Start(QHostAddress(QHostAddress::LocalHost), 0));

    auto calls = std::async(std::launch::async, [&service] {
      ObjectClient client(kCallTimeoutMs);
      client.setToken(QString::fromStdString(service.token()));
      client.Connect("127.0.0.1", service.port());
      std::vector<std::pair<int, std::string>> errors;
      for (const auto& call : std::vector<std::function<void()>>{
               [&] { client.cms_select1("select 1"); }, [&] { client.cms_insert1("select 1"); },
               [&] { client.Max_seqno(1); }}) {
        try {
          call();
          errors.emplace_back(0, "no error");
        } catch (const ObjectCallError& error) {
          errors.emplace_back(error.code(), error.what());
        }
      }
      return std::pair(errors, client.cms_time().size());
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return calls.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        30000));
    const auto [errors, timeSize] = calls.get();
    for (const auto& [code, message] : errors) {
      EXPECT_EQ(code, rpc::kCallFailed);
      EXPECT_TRUE(message.starts_with(c.error)) << message;
    }
    EXPECT_EQ(timeSize, 14);
    QTest::qWait(20);
    const std::vector<std::string> lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with(
        "데이타 베이스와 접속할수 없습니다.\r\n데이타베이스 환경설정을 확인하세요!\r\n"_cp949 +
        c.error))
        << lines.front();
    service.Stop();
  }
}

// Past the cap a client is told so and closed, at once or when it gives the token, while the
// clients inside it are served; a connection without a seat costs the database nothing.
TEST_F(ObjectServiceTest, PastTheCapClientsAreToldAndClosedWhileTheOthersAreServed) {
  LinkLimits limits;
  limits.objectMaxConnections = 3;
  limits.loginSeconds = 60;
  service_.SetLimits(limits);
  const QByteArray full =
      R"({"code":-32001,"message":"the object service serves at most 3 clients at once; try )"
      R"(again later"},"id":)";
  // Connected while there is room; it gives the token once there is none.
  IdleConnections early(service_.port(), 1);
  std::vector<std::unique_ptr<ObjectClientThread>> served;
  for (int i = 0; i < 3; ++i) {
    served.push_back(std::make_unique<ObjectClientThread>(service_.port(), service_.token()));
    ASSERT_EQ(served.back()->Select("SELECT COUNT(*) FROM descalloc"), "0");
  }

  IdleConnections late(service_.port(), 100);
  ASSERT_TRUE(QTest::qWaitFor([&] { return late.Connected() && late.Closed() == 100; }, 30000))
      << late.Closed();
  for (int fd : late.fds()) EXPECT_TRUE(ReadAnswer(fd).contains(full + "null"));
  const QByteArray token = AuthenticationRequest(QString::fromStdString(service_.token()), 5);
  ::send(early.fds()[0], token.constData(), static_cast<std::size_t>(token.size()), MSG_NOSIGNAL);
  EXPECT_TRUE(ReadAnswer(early.fds()[0]).contains(full + "5"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return early.Closed() == 1; }, 10000));

  // The database serves the clients inside the cap; the others opened no connection.
  for (const auto& client : served) {
    EXPECT_EQ(client->Select("SELECT COUNT(*) FROM descalloc"), "0");
  }
  EXPECT_EQ(QueryRows(db_.connection(),
                      "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                          db_.name() + "' AND ID <> CONNECTION_ID()"),
            std::vector<std::string>{"3"});
}

// Past the cap, a thousand connections refused add one line, and once the minute is over one
// more that counts them.
TEST_F(ObjectServiceTest, PastTheCapAThousandRefusalsAddOneLineAMinute) {
  LinkLimits limits;
  limits.objectMaxConnections = 1;
  service_.SetLimits(limits);
  ObjectClientThread served(service_.port(), service_.token());
  ASSERT_EQ(served.Select("SELECT COUNT(*) FROM descalloc"), "0");
  const auto refusals = [this] {
    std::vector<std::string> lines;
    for (const std::string& line : log_.lines()) {
      if (line.starts_with(NoSeatLogLine(1))) lines.push_back(line);
    }
    return lines;
  };
  {
    IdleConnections refused(service_.port(), 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.Closed() == refused.size(); }, 30000))
        << refused.Closed();
  }
  EXPECT_EQ(refusals(), std::vector<std::string>{NoSeatLogLine(1)});
  clock_.advanceSeconds(60);
  IdleConnections late(service_.port(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return late.Closed() == 1; }, 10000));
  EXPECT_EQ(refusals(),
            (std::vector<std::string>{NoSeatLogLine(1),
                                      NoSeatLogLine(1) + " (999 more since the last line)"}));
}

// Connections that never give the token, silent or trickling a byte at a time, take no client's
// room: a client is served at once among hundreds of them and stays served, they are closed
// within the login time (the oldest at once for newcomers), and one line logs them all.
TEST_F(ObjectServiceTest, ConnectionsWithoutTheTokenLeaveTheRoomToClients) {
  LinkLimits limits;
  limits.objectMaxConnections = 16;
  limits.loginSeconds = 2;
  service_.SetLimits(limits);
  IdleConnections silent(service_.port(), 300);
  IdleConnections trickling(service_.port(), 4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return silent.Connected() && trickling.Connected(); }, 10000));
  QTimer trickle;
  QObject::connect(&trickle, &QTimer::timeout, [&] { trickling.SendToEach(" "); });
  trickle.start(100);

  ObjectClientThread client(service_.port(), service_.token());
  EXPECT_EQ(client.Select("SELECT COUNT(*) FROM descalloc"), "0");
  // The newest wait for their time: trickling does not put it off.
  EXPECT_EQ(trickling.Closed(), 0u);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return silent.Closed() == 300 && trickling.Closed() == 4; }, 10000))
      << silent.Closed() << " " << trickling.Closed();
  EXPECT_EQ(client.Select("SELECT COUNT(*) FROM descalloc"), "0");
  EXPECT_TRUE(QTest::qWaitFor([&] { return service_.liveObjects() == 1; }, 10000));
  EXPECT_EQ(RefusalLines(), std::vector<std::string>{
                                "Object service client not authenticated, closed : 127.0.0.1"});
}

// Before the token a line is refused once it passes a few kB, and no more of it is read: eight
// clients sending lines past the longest at once get no further than their sockets' buffers.
TEST_F(ObjectServiceTest, ALineBeforeTheTokenIsReadNoFurtherThanAFewKilobytes) {
  constexpr int kClients = 8;
  IdleConnections senders(service_.port(), kClients);
  ASSERT_TRUE(QTest::qWaitFor([&] { return senders.Connected(); }, 10000));
  const std::string line(ObjectSession::kMaxLineBytes + 1, 'x');
  std::vector<std::size_t> sent(kClients, 0);
  std::vector<bool> closed(kClients, false);
  for (int fd : senders.fds()) {
    const int buffer = 16 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  }
  const QDeadlineTimer deadline(60000);
  while (std::count(closed.begin(), closed.end(), true) < kClients && !deadline.hasExpired()) {
    for (int i = 0; i < kClients; ++i) {
      const int fd = senders.fds()[static_cast<std::size_t>(i)];
      const ssize_t n = sent[i] < line.size()
                            ? ::send(fd, line.data() + sent[i], line.size() - sent[i],
                                     MSG_DONTWAIT | MSG_NOSIGNAL)
                            : 0;
      if (n > 0) sent[i] += static_cast<std::size_t>(n);
      pollfd closing{fd, POLLRDHUP, 0};
      closed[i] = closed[i] || (n < 0 && errno != EAGAIN) ||
                  (::poll(&closing, 1, 0) > 0 && closing.revents != 0);
    }
    QTest::qWait(1);
  }
  for (int i = 0; i < kClients; ++i) {
    EXPECT_TRUE(closed[i]) << i;
    // What the client could write: the few kB read and what the two sockets' buffers hold.
    EXPECT_LT(sent[i], std::size_t{1024 * 1024}) << i;
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return service_.liveObjects() == 0; }, 10000));
  EXPECT_EQ(RefusalLines(), std::vector<std::string>{
                                "Object service client not authenticated, closed : 127.0.0.1"});
}

// The login time is kept to the millisecond: a token given 125 ms before it is accepted, also
// when the clock stands where a coarse timer of that length would fire 250 ms early.
TEST_F(ObjectServiceTest, ATokenJustBeforeTheLoginTimeIsAccepted) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  LinkLimits limits;
  limits.loginSeconds = 5;
  service_.SetLimits(limits);
  // A coarse timer of 5 s started now would fire 250 ms early.
  ASSERT_TRUE(WaitForClockPhase(370, 390));
  const QByteArray answer = WhileServing([&] {
    const auto connected = steady_clock::now();
    LineClient client;
    client.Connect(service_.port());
    std::this_thread::sleep_until(connected + milliseconds(4875));
    return client.Authenticate(service_.token());
  });
  EXPECT_EQ(answer, R"({"id":0,"jsonrpc":"2.0","result":true})");
}

TEST_F(ObjectServiceTest, ASilentClientIsClosedAfterTheIdleTime) {
  LinkLimits limits;
  limits.objectIdleSeconds = 1;
  service_.SetLimits(limits);
  IdleConnections idle(service_.port(), 3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle.Closed() == 3; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return service_.liveObjects() == 0; }, 5000));
  const auto lines = log_.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.starts_with("Object service client silent for 1 s, closed");
                          }),
            3);
}

// A text with a character cp949 has no form for would be written with '?' in its place: the call
// is refused, naming the character, and nothing is written.
TEST_F(ObjectServiceTest, ACharacterWithoutACp949FormRefusesTheCall) {
  db_.connection().exec("CREATE TABLE scratch (txt VARCHAR(40))");
  const std::string answer = WithClient([](ObjectClient& client) {
    try {
      client.cms_insert1(QString::fromUtf8("INSERT INTO scratch VALUES ('웃음 \xF0\x9F\x98\x80')"));
      return std::string("written");
    } catch (const ObjectCallError& error) {
      return std::to_string(error.code()) + " " + error.what();
    }
  });
  EXPECT_TRUE(answer.starts_with("-32602 ")) << answer;
  EXPECT_NE(answer.find("U+1F600"), std::string::npos) << answer;
  EXPECT_TRUE(QueryRows(db_.connection(), "SELECT txt FROM scratch").empty());
}

// Memory that clients' long lines took comes back once they are gone.
TEST_F(ObjectServiceTest, MemoryOfLongLinesComesBackAfterTheirClientsGo) {
  const auto residentMb = [] {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
  };
  // As the program sets it: large buffers in their own mappings, not in the heap.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  const long before = residentMb();
  {
    IdleConnections holders(service_.port(), 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return holders.Connected(); }, 10000));
    const std::string line(8 * 1024 * 1024, 'x');  // no line feed: the whole line is held
    const QByteArray token = AuthenticationRequest(QString::fromStdString(service_.token()), 0);
    for (int fd : holders.fds()) {
      ::send(fd, token.constData(), static_cast<std::size_t>(token.size()), MSG_NOSIGNAL);
      std::size_t sent = 0;
      while (sent < line.size()) {
        const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_DONTWAIT);
        if (n > 0) sent += static_cast<std::size_t>(n);
        QCoreApplication::processEvents();
      }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return residentMb() > before + 120; }, 20000))
        << residentMb() << " MB, " << before << " MB before";
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return service_.liveObjects() == 0; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return residentMb() < before + 40; }, 10000))
      << residentMb() << " MB, " << before << " MB before";
}

}  // namespace
}  // namespace kovo::object
