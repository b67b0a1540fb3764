// Select answers of the object service are written as the rows come: their text must be what
// the whole answer of the same request always was, and a failure must never leave a client
// with an answer that looks whole.

#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>
#include <string>
#include <vector>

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
  // The same request in a batch of one is answered whole, by Qt's own writer.
  std::string Whole(const std::string& request) {
    return endpoint_.Answer(QByteArray::fromStdString("[" + request + "]")).toStdString();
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

  struct Case {
    const char* what;
    std::string request;
    bool severalPieces;
  };
  const Case cases[] = {
      {"odd values", Request("1", "cms_select1", R"("SELECT * FROM odd_values ORDER BY n")"),
       false},
      {"text id, select2", Request(R"("x")", "cms_select2", R"("SELECT v FROM odd_values")"),
       false},
      {"null id, provider",
       Request("null", "AS_GetRecords", R"("dspselect1","SELECT b FROM odd_values")"), false},
      {"fraction id, no rows",
       Request("2.5", "CMS_SELECT1", R"("SELECT * FROM odd_values WHERE n > 9")"), false},
      {"no result set", Request("3", "cms_select1", R"("UPDATE odd_values SET n = n")"), false},
      {"past the held bytes", Request("4", "cms_select1", R"("SELECT * FROM many_rows")"), true},
      {"statement error", Request("5", "cms_select1", R"("SELEC 1")"), false},
      {"unknown provider", Request("6", "AS_GetRecords", R"("nobody","SELECT 1")"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Streamed streamed = Stream(c.request);
    EXPECT_TRUE(streamed.answered);
    ASSERT_FALSE(streamed.text.empty());
    EXPECT_EQ(streamed.text.back(), '\n');
    EXPECT_EQ("[" + streamed.text.substr(0, streamed.text.size() - 1) + "]", Whole(c.request));
    EXPECT_EQ(streamed.pieces > 1, c.severalPieces) << streamed.pieces;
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
  EXPECT_NE(early.text.find(R"({"error":{"code":-32000,)"), std::string::npos) << early.text;
  EXPECT_EQ("[" + early.text.substr(0, early.text.size() - 1) + "]", Whole(failingAfter(10)));

  const Streamed late = Stream(failingAfter(30000));
  EXPECT_FALSE(late.answered);
  EXPECT_GT(late.text.size(), 1024u * 1024u);
  EXPECT_EQ(late.text.find('\n'), std::string::npos);

  // The object's connection is still in step for the next call.
  EXPECT_EQ(
      Stream(Request("8", "cms_select1", R"("SELECT 42")")).text,
      R"({"id":8,"jsonrpc":"2.0","result":{"fields":[{"name":"42","size":2,"type":"integer"}],"rows":[["42"]]}})"
      "\n");
}

TEST_F(StreamedSelectTest, AClientThatStopsTakingStopsTheRows) {
  const Streamed refused = Stream(
      Request("9", "cms_select1", R"("SELECT seq, REPEAT('y', 200) FROM seq_1_to_50000")"), 2);
  EXPECT_FALSE(refused.answered);
  EXPECT_EQ(refused.pieces, 2);
  const Streamed next =
      Stream(Request("10", "cms_select1", R"("SELECT COUNT(*) FROM seq_1_to_5")"));
  EXPECT_TRUE(next.answered);
  EXPECT_NE(next.text.find(R"("rows":[["5"]])"), std::string::npos) << next.text;
}

}  // namespace
}  // namespace kovo::object
