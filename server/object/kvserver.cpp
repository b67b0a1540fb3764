/*
 * Implements the per-client object: each TKVSERVER owns its own database connection, opened lazily
 * by Database() when a call first needs it, and sends client statements through
 * StatementDatabase(), which turns a remembered connection refusal into the statement's error.
 * Work that touches the server's own state (building sends, bank state, notices) is handed to the
 * main thread through the shared MainThreadHandover: Run waits for a result, and Do waits with
 * none. Log lines go through the hand-over too. Selects hand back streamed results.
 */
#include "server/object/kvserver.h"

#include <QDateTime>
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/core/busy_flags.h"
#include "server/database/connect_db.h"
#include "server/numbering/number_range_reservation.h"

namespace kovo::object {
namespace {

// Routes the numbering's log lines through the hand-over: the server's log belongs to the main
// thread and may be gone by the time a late object thread writes.
class HandoverLog final : public Log {
 public:
  explicit HandoverLog(MainThreadHandover& handover) : handover_(handover) {}
  void AddLog(const std::string& text) override { handover_.AddLog(text); }

 private:
  MainThreadHandover& handover_;
};

// Builds the prefix of the failure log line. For example, upcode "A", userid "u", SrtNo "1" and
// EndNo "9" give "CreatSendData Procedure Internal Error : A:u:1:9".
std::string SendDescFailure(const std::string& upcode, const std::string& userid,
                            const std::string& SrtNo, const std::string& EndNo) {
  return "CreatSendData Procedure Internal Error : " + upcode + ":" + userid + ":" + SrtNo + ":" +
         EndNo;
}

}  // namespace

db::Settings DefaultObjectSettings() {
  return db::Settings{"localhost", "3306", "kovoms", "root", ""};
}

TKVSERVER::TKVSERVER(std::shared_ptr<MainThreadHandover> handover)
    : handover_(std::move(handover)), Mydb_(DefaultObjectSettings()) {
  // The lambda holds its own copy of the shared_ptr, so the handover stays alive for as long as
  // the connection keeps this log callback.
  Mydb_.setEventLog([handover = handover_](const std::string& line) { handover->AddLog(line); });
}

db::Connection& TKVSERVER::Database() {
  // Connected by the first call that needs it; a call after a refused connection tries again,
  // and a lost connection connects again by itself.
  if (!Mydb_.connected() && !Mydb_.lost()) RemoteDataModuleCreate();
  return Mydb_;
}

db::Connection& TKVSERVER::StatementDatabase() {
  db::Connection& connection = Database();
  // The client learns why, in the database's words, rather than that there is no connection.
  if (!connection.connected() && !connection.lost() && refusal_) {
    throw db::Error(db::describe(*refusal_), refusal_->number());
  }
  return connection;
}

bool TKVSERVER::RemoteDataModuleCreate() {
  // A successful connect clears the stored refusal, so StatementDatabase() stops throwing an old
  // error after a retry succeeds.
  if (database::ConnectDB(Mydb_, "", &refusal_)) {
    refusal_.reset();
    return true;
  }
  const std::string message =
      "데이타 베이스와 접속할수 없습니다.\r\n데이타베이스 환경설정을 확인하세요!"_cp949 +
      (refusal_ ? "\r\n" + db::describe(*refusal_) : std::string());
  handover_->AddLog(message);
  // One box per object: a client calling on does not pile them up before the operator.
  if (!refusalShown_) handover_->ShowMessage(message);
  // The box is shown only on the first failure; later retries on this object only log.
  refusalShown_ = true;
  return false;
}

db::Result TKVSERVER::cms_select1(const std::string& ssql) {
  return StatementDatabase().stream(ssql);
}

db::Result TKVSERVER::cms_select2(const std::string& ssql) { return cms_select1(ssql); }

void TKVSERVER::cms_insert1(const std::string& ssql) { StatementDatabase().exec(ssql); }

void TKVSERVER::cms_insert2(const std::string& ssql) { StatementDatabase().exec(ssql); }

std::string TKVSERVER::cms_time() {
  const QDateTime now = clock().now();
  return dateText(now) + timeText(now);
}

int TKVSERVER::cms_senddesc(const std::string& upcode, const std::string& userid,
                            const std::string& SrtNo, const std::string& EndNo,
                            const std::string& time) {
  // Returns -1 at once if another send holds the flag. The hold then releases it on every exit
  // path, including the rethrow below.
  if (!gbSendLock.TryTake()) return -1;
  BusyFlagHold hold(gbSendLock);
  try {
    const bool built = handover_->Run<bool>([&](MainThreadWork& work) {
      return work.CreatSendData(SendRequest{upcode, userid, SrtNo, EndNo, time});
    });
    return built ? 1 : 0;
  } catch (const HandoverClosed&) {
    return 0;  // shutting down: nothing was built
  } catch (const db::Error& error) {
    // The client reads why, as it does for its own statements.
    handover_->AddLog(SendDescFailure(upcode, userid, SrtNo, EndNo) + " : " + db::describe(error));
    throw;
  } catch (const std::exception& error) {
    handover_->AddLog(SendDescFailure(upcode, userid, SrtNo, EndNo) + " : " + db::describe(error));
    return 0;
  } catch (...) {
    handover_->AddLog(SendDescFailure(upcode, userid, SrtNo, EndNo));
    return 0;
  }
}

int TKVSERVER::Max_seqno(int rangeseqno) {
  HandoverLog log(*handover_);
  // The log goes through the hand-over because numbering may log from this thread after the
  // server's log is gone.
  return numbering::ReserveNumberRange(StatementDatabase(), rangeseqno, log, gbDescLock);
}

std::string TKVSERVER::Get_BankState(const std::string& Bankid, const std::string& Firmid,
                                     int flag) {
  switch (flag) {
    case 1: {
      const auto state = handover_->Run<std::optional<char>>(
          [&](MainThreadWork& work) { return work.BankOpenState(Bankid, Firmid); });
      // An empty optional means the server holds no such bank record, which the client reads as
      // "Error".
      return state ? std::string(1, *state) : std::string("Error");
    }
    case 2:
      // Do blocks until the main thread has run the work. HandoverClosed is not caught here, so at
      // shutdown it reaches the caller.
      handover_->Do([](MainThreadWork& work) { work.OpenAllBanks(); });
      return "";
    case 3:
      handover_->Do([&](MainThreadWork& work) { work.OpenBank(Bankid, Firmid); });
      return "";
    default:
      return "";
  }
}

std::string TKVSERVER::Get_Comm_Msg(int flag) {
  switch (flag) {
    case 1:
      return handover_->Run<std::string>([](MainThreadWork& work) { return work.CommonNotice(); });
    case 2:
      return handover_->Run<std::string>([](MainThreadWork& work) { return work.SmsId(); });
    default:
      return "";
  }
}

const std::vector<std::string>& TKVSERVER::AS_GetProviderNames() {
  static const std::vector<std::string> names = {"dspselect1", "dspinsert1", "dspinsert2",
                                                 "dspselect2"};
  return names;
}

db::Result TKVSERVER::AS_GetRecords(std::string_view ProviderName, const std::string& CommandText) {
  const auto sameName = [ProviderName](const std::string& name) {
    // std::ranges::equal also checks length, so "DSPSELECT1" matches "dspselect1" but "dspselect"
    // matches nothing.
    return std::ranges::equal(name, ProviderName, [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) ==
             std::tolower(static_cast<unsigned char>(b));
    });
  };
  if (std::ranges::none_of(AS_GetProviderNames(), sameName))
    throw std::invalid_argument("Provider not found: " + std::string(ProviderName));
  if (CommandText.empty()) throw std::invalid_argument("a statement is needed");
  // The provider name only gates the call: every known provider runs the statement the same way.
  // The streamed result must be read or dropped before the object's next call.
  return StatementDatabase().stream(CommandText);
}

}  // namespace kovo::object
