// The client side of the object service: finding the service through the registration file,
// starting the registered program when nothing answers, and printing results.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "platform/registry.h"
#include "server/app/registration.h"
#include "server/object/client/object_client.h"
#include "server/object/client/result_text.h"
#include "server/object/client/server_locator.h"

#include "tests/support/test_application.h"

namespace kovo::object {
namespace {

// A port that nothing listens on (taken and given back).
quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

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
    script.write(("#!/bin/sh\necho \"$@\" > '" + startedArguments_ + "'\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void Register(quint16 port) {
    writeRegistration(registry_, app::ServerRegistration(program_.toStdString(),
                                                         ServiceAddress{"127.0.0.1", port}));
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

TEST_F(ServerLocatorTest, ConnectsAtTheRegisteredAddress) {
  QTcpServer service;
  ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
  Register(service.serverPort());
  ObjectClient client(5000);
  QString error;
  EXPECT_TRUE(ConnectToObjectService(client, Options(), &error)) << error.toStdString();
  EXPECT_EQ(StartedWith(), "(not started)");
}

// Nothing listens: the registered program is started for automation and waited for, as long as
// the caller allows.
TEST_F(ServerLocatorTest, StartsTheRegisteredProgramWhenNothingAnswers) {
  const quint16 port = FreePort();
  Register(port);
  auto connecting = std::async(std::launch::async, [&] {
    ObjectClient client(5000);
    QString error;
    const bool connected = ConnectToObjectService(client, Options(), &error);
    return connected ? QString() : error;
  });
  // The service comes up once the program has run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return StartedWith() == "-AUTOMATION"; }, 10000));
  QTcpServer service;
  ASSERT_TRUE(service.listen(QHostAddress::LocalHost, port));
  EXPECT_EQ(connecting.get(), QString());

  // Not allowed to start, or not in time: a reason, no connection.
  service.close();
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
