// The client side of the object service: finding the service through the registration file,
// giving it the token the registration holds, starting the registered program when nothing
// answers, and printing results.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <memory>

#include "platform/registry.h"
#include "server/app/registration.h"
#include "server/object/client/object_client.h"
#include "server/object/client/result_text.h"
#include "server/object/client/server_locator.h"
#include "server/object/client/service_token.h"

#include "tests/support/free_ports.h"
#include "tests/support/test_application.h"

namespace kovo::object {
namespace {

// A stand-in for the service: answers each connection's first request, taking only `token`, and
// notes the tokens it was given.
class TokenService {
 public:
  TokenService(const QString& token, quint16 port) : token_(token) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, port));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          if (!socket->canReadLine()) return;
          const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
          const QString given = request.value("params").toArray().at(0).toString();
          given_.append(given);
          QJsonObject answer{{"jsonrpc", "2.0"}, {"id", request.value("id")}};
          const bool taken = request.value("method") == QJsonValue("rpc.auth") && given == token_;
          if (taken) {
            answer.insert("result", true);
          } else {
            answer.insert("error", QJsonObject{{"code", kNotAuthenticated},
                                               {"message", "not authenticated"}});
          }
          socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
          if (!taken) socket->disconnectFromHost();
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  QStringList given() const { return given_; }

 private:
  QString token_;
  QTcpServer server_;
  QStringList given_;
};

// A port that nothing listens on.
quint16 FreePort() { return FreePorts(1).at(0); }

class ServerLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestCoreApplication();
    ASSERT_TRUE(folder_.isValid());
    registry_ = folder_.filePath("registry.ini").toStdString();
    startedArguments_ = folder_.filePath("started");
    // The registered program: notes how it was started.
    program_ = folder_.filePath("server.sh");
    QFile script(program_);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // As a starting server does, it writes a token of its own into the registration.
    script.write(("#!/bin/sh\nsed -i 's/^TOKEN=.*/TOKEN=fresh/' '" +
                  QString::fromStdString(registry_) + "'\necho \"$@\" > '" + startedArguments_ +
                  "'\n")
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void Register(quint16 port, const std::string& token) {
    writeRegistration(registry_, app::ServerRegistration(program_.toStdString(),
                                                         ServiceAddress{"127.0.0.1", port}, token));
  }

  // Connects on a thread of its own while this thread serves; the error, empty when connected.
  QString Connect(const LocateOptions& options) {
    auto connecting = std::async(std::launch::async, [options] {
      ObjectClient client(5000);
      QString error;
      return ConnectToObjectService(client, options, &error) ? QString() : error;
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return connecting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        30000));
    return connecting.get();
  }

  LocateOptions Options(bool startServer = true, int startWaitMs = 20000) const {
    LocateOptions options;
    options.startServer = startServer;
    options.startWaitMs = startWaitMs;
    options.registryFile = registry_;
    return options;
  }

  QString StartedWith() {
    QFile file(startedArguments_);
    if (!file.open(QIODevice::ReadOnly)) return "(not started)";
    return QString::fromUtf8(file.readAll()).trimmed();
  }

  QTemporaryDir folder_;
  std::string registry_;
  QString startedArguments_;
  QString program_;
};

TEST_F(ServerLocatorTest, ConnectsAtTheRegisteredAddressWithTheRegisteredToken) {
  TokenService service("c0ffee", 0);
  Register(service.port(), "c0ffee");
  EXPECT_EQ(Connect(Options()), QString());
  EXPECT_EQ(service.given(), QStringList{"c0ffee"});

  // A token given outright goes instead; the service refuses it, and as it runs, no copy is
  // started.
  LocateOptions given = Options();
  given.token = "0ther";
  EXPECT_TRUE(Connect(given).contains("not authenticated"));
  EXPECT_EQ(service.given(), (QStringList{"c0ffee", "0ther"}));
  EXPECT_EQ(StartedWith(), "(not started)");
}

// Nothing listens: the registered program is started for automation and waited for, as long as
// the caller allows.
TEST_F(ServerLocatorTest, StartsTheRegisteredProgramWhenNothingAnswers) {
  const quint16 port = FreePort();
  Register(port, "stale");
  auto connecting = std::async(std::launch::async, [&] {
    ObjectClient client(5000);
    QString error;
    const bool connected = ConnectToObjectService(client, Options(), &error);
    return connected ? QString() : error;
  });
  // The service comes up once the program has run, with the token the program registered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return StartedWith() == "-AUTOMATION"; }, 10000));
  auto service = std::make_unique<TokenService>("fresh", port);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return connecting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      20000));
  EXPECT_EQ(connecting.get(), QString());
  // A try that read the registration just before the program wrote its token may reach the
  // service with the old one and be refused; the next try reads the new one.
  ASSERT_FALSE(service->given().isEmpty());
  EXPECT_EQ(service->given().last(), "fresh");

  // Not allowed to start, or not in time: a reason, no connection.
  service.reset();
  QFile::remove(startedArguments_);
  ObjectClient client(5000);
  QString error;
  EXPECT_FALSE(ConnectToObjectService(client, Options(false), &error));
  EXPECT_EQ(StartedWith(), "(not started)");
  EXPECT_FALSE(ConnectToObjectService(client, Options(true, 300), &error));
  EXPECT_TRUE(error.contains("did not answer in time")) << error.toStdString();
}

TEST(ResultTextTest, TablesAlignKoreanTextByItsScreenWidth) {
  const QJsonValue packet = QJsonDocument::fromJson(R"({
      "fields": [{"name": "name", "type": "string", "size": 20},
                 {"name": "amount", "type": "integer", "size": 11}],
      "rows": [["홍길동", "1500"], ["B", null]]})")
                                .object();
  EXPECT_EQ(ResultText(packet, false),
            "name    amount\n"
            "------  ------\n"
            "홍길동    1500\n"
            "B         NULL\n");
  EXPECT_EQ(ResultText(packet, true).left(11), R"({"fields":[)");
  EXPECT_EQ(ResultText(QJsonValue(10), false), "10\n");
  EXPECT_EQ(ResultText(QJsonValue("Y"), true), "\"Y\"\n");
  EXPECT_EQ(ResultText(QJsonValue(QJsonValue::Null), false), "");
}

}  // namespace
}  // namespace kovo::object
