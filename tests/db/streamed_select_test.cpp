// Select answers of the object service are written as the rows come: their text must be what
// the whole answer of the same request always was, and a failure must never leave a client
// with an answer that looks whole.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "server/object/data_packet.h"
#include "server/object/json_rpc.h"
#include "server/object/kvserver.h"
#include "server/object/main_thread_handover.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::object {
namespace {

class NoWork final : public MainThreadWork {
 public:
  bool CreatSendData(const SendRequest&) override { return false; }
  std::optional<char> BankOpenState(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  void OpenAllBanks() override {}
  void OpenBank(const std::string&, const std::string&) override {}
  std::string CommonNotice() override { return ""; }
  std::string SmsId() override { return ""; }
};

class StreamedSelectTest : public ::testing::Test {
 protected:
  StreamedSelectTest() {
    object_.Mydb().setSettings(db_.settings());
    object_.Mydb().connect();
  }

  // The streamed answer, its pieces counted; `refuseAfter` pieces are taken, then refused.
  struct Streamed {
    bool answered = false;
    std::string text;
    int pieces = 0;
  };
  Streamed Stream(const std::string& request, int refuseAfter = 1 << 30) {
    Streamed streamed;
    streamed.answered =
        endpoint_.Answer(QByteArray::fromStdString(request), [&](std::string_view piece) {
          if (streamed.pieces == refuseAfter) return false;
          ++streamed.pieces;
          streamed.text.append(piece);
          return true;
        });
    return streamed;
  }
  // The answer Qt's own writer makes of the same select's whole packet, or of its failure.
  std::string Whole(const QJsonValue& id, const std::function<db::Result()>& select) {
    QJsonObject answer{{"jsonrpc", "2.0"}, {"id", id}};
    try {
      db::Result rows = select();
      answer.insert("result", DataPacketJson(rows));
    } catch (const std::exception& error) {
      answer.insert("error", QJsonObject{{"code", rpc::kCallFailed},
                                         {"message", text::toQString(error.what())}});
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString();
  }

  QCoreApplication& application_ = TestCoreApplication();
  TestDatabase db_;
  NoWork work_;
  RecordingLog log_;
  TKVSERVER object_{MainThreadHandover::Create(work_, log_)};
  JsonRpcEndpoint endpoint_{object_};
};

std::string Request(const std::string& id, const std::string& method, const std::string& params) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + method + R"(","params":[)" + params +
         "]}";
}

TEST_F(StreamedSelectTest, AnswersAreTheSameTextAsWholeAnswers) {
  db::Connection& db = db_.connection();
  db.exec("CREATE TABLE odd_values (n INT, v VARCHAR(40), b BLOB, d DECIMAL(9,2), t DATETIME)");
  // Every control character, quotes, backslashes, Korean, a character no table holds, a lead
  // byte cut off, DEL, NULL and empty values.
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  db.exec("INSERT INTO odd_values VALUES (1, " + db.quote(controls) + ", " + db.quote("\"\\/\x7F") +
          ", 12.5, '2024-03-15 09:00:00'), (2, " + db.quote("\xC8\xAB\xB1\xE6\xB5\xBF \x8C\x63") +
          ", " + db.quote("\xFF\x80\xB0") + ", NULL, NULL), (3, '', '', -1, NULL)");
  db.exec(
      "CREATE TABLE many_rows AS SELECT seq, REPEAT(CHAR(65 + seq MOD 26), 60) AS text, "
      "IF(seq MOD 3 = 0, NULL, X'B0A1') AS korean FROM seq_1_to_40000");

  TKVSERVER& o = object_;
  struct Case {
    const char* what;
    std::string request;
    QJsonValue id;
    std::function<db::Result()> select;
    bool severalPieces;
  };
  const Case cases[] = {
      {"odd values", Request("1", "cms_select1", R"("SELECT * FROM odd_values ORDER BY n")"), 1,
       [&] { return o.cms_select1("SELECT * FROM odd_values ORDER BY n"); }, false},
      {"text id, select2", Request(R"("x")", "cms_select2", R"("SELECT v FROM odd_values")"), "x",
       [&] { return o.cms_select2("SELECT v FROM odd_values"); }, false},
      {"null id, provider",
       Request("null", "AS_GetRecords", R"("dspselect1","SELECT b FROM odd_values")"),
       QJsonValue::Null, [&] { return o.AS_GetRecords("dspselect1", "SELECT b FROM odd_values"); },
       false},
      {"fraction id, no rows",
       Request("2.5", "CMS_SELECT1", R"("SELECT * FROM odd_values WHERE n > 9")"), 2.5,
       [&] { return o.cms_select1("SELECT * FROM odd_values WHERE n > 9"); }, false},
      {"no result set", Request("3", "cms_select1", R"("UPDATE odd_values SET n = n")"), 3,
       [&] { return o.cms_select1("UPDATE odd_values SET n = n"); }, false},
      {"past the held bytes", Request("4", "cms_select1", R"("SELECT * FROM many_rows")"), 4,
       [&] { return o.cms_select1("SELECT * FROM many_rows"); }, true},
      {"statement error", Request("5", "cms_select1", R"("SELEC 1")"), 5,
       [&] { return o.cms_select1("SELEC 1"); }, false},
      {"unknown provider", Request("6", "AS_GetRecords", R"("nobody","SELECT 1")"), 6,
       [&] { return o.AS_GetRecords("nobody", "SELECT 1"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Streamed streamed = Stream(c.request);
    EXPECT_TRUE(streamed.answered);
    ASSERT_FALSE(streamed.text.empty());
    EXPECT_EQ(streamed.text.back(), '\n');
    const std::string whole = Whole(c.id, c.select);
    EXPECT_EQ(streamed.text, whole + "\n");
    EXPECT_EQ(streamed.pieces > 1, c.severalPieces) << streamed.pieces;
    // In a batch, after another call, the same answer streams as it does alone.
    const Streamed batch = Stream("[" + Request("0", "cms_time", "") + "," + c.request + "]");
    EXPECT_TRUE(batch.answered);
    EXPECT_TRUE(batch.text.starts_with(R"([{"id":0,"jsonrpc":"2.0","result":")"))
        << batch.text.substr(0, 100);
    EXPECT_TRUE(batch.text.ends_with("}," + whole + "]\n")) << batch.text.substr(0, 100);
    EXPECT_EQ(batch.pieces > 5, c.severalPieces) << batch.pieces;
  }
}

// A select that fails after some rows: within the first megabyte the client gets the error as
// a whole answer, as before; past it the answer is cut short and the caller closes.
TEST_F(StreamedSelectTest, ASelectFailingMidWayIsNeverAnsweredAsWhole) {
  const auto failingAfter = [](int rows) {
    return Request("7", "cms_select1",
                   "\"SELECT t.seq, REPEAT('x', 100), (SELECT 1 FROM seq_1_to_2 s WHERE s.seq <= "
                   "IF(t.seq > " +
                       std::to_string(rows) + ", 2, 1)) FROM seq_1_to_40000 t\"");
  };
  const Streamed early = Stream(failingAfter(10));
  EXPECT_TRUE(early.answered);
  EXPECT_TRUE(early.text.starts_with(R"({"error":{"code":-32000,)")) << early.text;
  EXPECT_TRUE(early.text.ends_with(R"("id":7,"jsonrpc":"2.0"})"
                                   "\n"))
      << early.text;

  const Streamed late = Stream(failingAfter(30000));
  EXPECT_FALSE(late.answered);
  EXPECT_GT(late.text.size(), 1024u * 1024u);
  EXPECT_EQ(late.text.find('\n'), std::string::npos);
  // In a batch too: the batch is cut short, never closed as whole.
  const Streamed lateInBatch = Stream("[" + failingAfter(30000) + "]");
  EXPECT_FALSE(lateInBatch.answered);
  EXPECT_GT(lateInBatch.text.size(), 1024u * 1024u);
  EXPECT_EQ(lateInBatch.text.find('\n'), std::string::npos);

  // The object's connection is still in step for the next call.
  EXPECT_EQ(
      Stream(Request("8", "cms_select1", R"("SELECT 42")")).text,
      R"({"id":8,"jsonrpc":"2.0","result":{"fields":[{"name":"42","size":2,"type":"integer"}],"rows":[["42"]]}})"
      "\n");
}

// A batch costs no more than its line and the streaming window: a line of tiny entries past the
// bound is refused in one short answer, and once a batch's answer has passed its bound the
// requests left are answered with an error and not run.
TEST_F(StreamedSelectTest, BatchesAreBounded) {
  std::string ones = "[1";
  for (int i = 1; i < 200000; ++i) ones += ",1";
  ones += "]";
  const Streamed refused = Stream(ones);
  EXPECT_TRUE(refused.answered);
  EXPECT_LT(refused.text.size(), 200u);
  EXPECT_TRUE(refused.text.starts_with(
      R"({"error":{"code":-32600,"message":"Invalid Request: a batch holds at most 1024 requests"},"id":null,)"))
      << refused.text;
  // Within the bound each entry is answered, also one that is no object.
  EXPECT_TRUE(Stream("[1,2]").text.starts_with(R"([{"error":{"code":-32600,)"));

  db_.connection().exec("CREATE TABLE written (n INT)");
  JsonRpcEndpoint bounded(object_, BatchLimits{8, 100 * 1024});
  const std::string select =
      Request("1", "cms_select1", R"("SELECT seq, REPEAT('z', 60) FROM seq_1_to_1000")");
  std::string answer;
  ASSERT_TRUE(bounded.Answer(
      QByteArray::fromStdString(
          "[" + select + "," + select + "," +
          Request(R"("late")", "cms_insert1", R"j("INSERT INTO written VALUES (1)")j") + "," +
          R"j({"jsonrpc":"2.0","method":"cms_insert1","params":["INSERT INTO written VALUES (2)"]})j" +
          "," + select + "]"),
      [&](std::string_view piece) {
        answer.append(piece);
        return true;
      }));
  const QJsonArray answers = QJsonDocument::fromJson(QByteArray::fromStdString(answer)).array();
  ASSERT_EQ(answers.size(), 4) << answer.substr(0, 300);
  for (int i : {0, 1}) {
    EXPECT_EQ(answers[i].toObject().value("result").toObject().value("rows").toArray().size(),
              1000);
  }
  for (int i : {2, 3}) {
    EXPECT_EQ(answers[i].toObject().value("error").toObject().value("code"), rpc::kBatchAnswerFull);
  }
  EXPECT_EQ(answers[2].toObject().value("id"), "late");
  EXPECT_LT(answer.size(), 2 * 100 * 1024u);
  EXPECT_TRUE(QueryRows(db_.connection(), "SELECT n FROM written").empty());

  // Nine entries where eight are allowed: none runs.
  std::string nine = "[";
  for (int i = 0; i < 9; ++i) {
    nine += (i ? "," : "") +
            Request(std::to_string(i), "cms_insert1", R"j("INSERT INTO written VALUES (3)")j");
  }
  EXPECT_TRUE(bounded.Answer(QByteArray::fromStdString(nine + "]"))
                  .startsWith(R"({"error":{"code":-32600,)"));
  EXPECT_TRUE(QueryRows(db_.connection(), "SELECT n FROM written").empty());
}

// Wrong calls get the JSON-RPC 2.0 errors: unknown method, bad params, bad request, parse error.
TEST_F(StreamedSelectTest, WrongCallsAreAnsweredAsJsonRpcSays) {
  struct Case {
    const char* request;
    const char* answer;  // how the answer begins; empty: no answer
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","method":"Max_seqno","params":{"rangeseqno":10},"id":3})",
       R"({"error":{"code":-32602,"message":"Invalid params: give Max_seqno's params as an array, in the interface's order"},"id":3,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","method":"cms_select1","params":{"ssql":"SELECT 1"},"id":4})",
       R"({"error":{"code":-32602,"message":"Invalid params: give cms_select1's params as an array, in the interface's order"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","method":"foobar","params":{"a":1},"id":"1"})",
       R"({"error":{"code":-32601,"message":"Method not found: foobar"},"id":"1","jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","method":"cms_time","params":"bar","id":5})",
       R"({"error":{"code":-32600,"message":"Invalid Request"},"id":5,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","method":"foobar,"params":"bar","baz])", R"({"error":{"code":-32700,)"},
      {"1",
       R"({"error":{"code":-32600,"message":"Invalid Request: not an object"},"id":null,"jsonrpc":"2.0"})"},
      {R"("cms_time")", R"({"error":{"code":-32600,)"},
      {" null ", R"({"error":{"code":-32600,)"},
      {"true", R"({"error":{"code":-32600,)"},
      {"1 2", R"({"error":{"code":-32700,)"},
      {"[]",
       R"({"error":{"code":-32600,"message":"Invalid Request: empty batch"},"id":null,"jsonrpc":"2.0"})"},
      {"[1]",
       R"([{"error":{"code":-32600,"message":"Invalid Request: not an object"},"id":null,"jsonrpc":"2.0"}])"},
      {R"([{"jsonrpc":"2.0","method":"cms_time"},{"jsonrpc":"2.0","method":"Get_Comm_Msg","params":[7]}])",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string answer = endpoint_.Answer(c.request).toStdString();
    EXPECT_TRUE(answer.starts_with(c.answer) && answer.empty() == (*c.answer == '\0')) << answer;
  }
}

TEST_F(StreamedSelectTest, AClientThatStopsTakingStopsTheRows) {
  const Streamed refused = Stream(
      Request("9", "cms_select1", R"("SELECT seq, REPEAT('y', 200) FROM seq_1_to_50000")"), 2);
  EXPECT_FALSE(refused.answered);
  EXPECT_EQ(refused.pieces, 2);
  const Streamed refusedInBatch = Stream(
      "[" + Request("9", "cms_select1", R"("SELECT seq, REPEAT('y', 200) FROM seq_1_to_50000")") +
          "]",
      2);
  EXPECT_FALSE(refusedInBatch.answered);
  EXPECT_EQ(refusedInBatch.pieces, 2);
  const Streamed next =
      Stream(Request("10", "cms_select1", R"("SELECT COUNT(*) FROM seq_1_to_5")"));
  EXPECT_TRUE(next.answered);
  EXPECT_NE(next.text.find(R"("rows":[["5"]])"), std::string::npos) << next.text;
}

}  // namespace
}  // namespace kovo::object
