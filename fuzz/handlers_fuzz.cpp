// Every handler of a received message on what the network may send, through the dispatcher, with
// a database that is never connected: everything a handler computes from the bytes up to its
// first statement runs (digit checks, field routines, replies queued ahead of their INSERT), and
// then the statement fails as a lost database would make it fail. A handler may let a database
// error out; any other exception is a fault. Every queued message must be 300 bytes.
//
// Besides, the statements the handlers build from message fields (the notice INSERTs and the
// answer UPDATE over every way of taking a column) are taken apart to show that every value
// comes out of its own literal whole and that bare values are digits.
//
// Input: the first byte picks a line of the dispatch table whose code is written into the
// message (or, past the table, the message keeps its own code); the next 300 bytes are the
// message (NULs read as blanks, short input filled with blanks).

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/null_log.h"
#include "fuzz/support/sql_literals.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/clients/client_link.h"
#include "server/core/send_queue.h"
#include "server/core/server_config.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/dispatch/dispatch_table.h"
#include "server/dispatch/recv_dispatcher.h"
#include "server/handlers/answer_update.h"
#include "server/handlers/auto_sms.h"
#include "server/handlers/business_day_handlers.h"
#include "server/handlers/enquiry_answer_handlers.h"
#include "server/handlers/message_handler.h"
#include "server/handlers/notice_handlers.h"
#include "server/handlers/notice_tables.h"
#include "server/handlers/rerequest_answer_handlers.h"
#include "server/handlers/transfer_answer_handlers.h"
#include "server/logging/received_files.h"
#include "server/numbering/message_numbering.h"
#include "server/protocol/message.h"

namespace kovo::fuzz {
namespace {

using handlers::AnswerColumn;
using handlers::BindHandler;
using handlers::MessageHandler;
using handlers::Take;

constexpr char kToday[] = "20240305";

// The server's objects that handle a received batch, as start-up makes them.
struct Server {
  Server() {
    settings.gbSmsID = "SMSID";  // the SMS paths run
    settings.gbSMS_AUTO_SU_SUCCESS = settings.gbSMS_AUTO_SU_ERR = true;
    settings.gbSMS_AUTO_JI_SUCCESS = settings.gbSMS_AUTO_TA_ERR = true;
    settings.gbVACCT_RESP_RECVER = "HOLDER";
    settings.gbVACCT_RESP_CODE = "0000";
    config.NorvaID = "KOVOFUZZ01";
    for (const char* bank : {"20", "26", "05"}) {
      banks::TConfig record;
      record.BankID = bank;
      record.FirmID = "FIRM0001";
      record.RecvID = "NORVA00020";
      record.Service = bank[1] == '6' ? "VAS" : "QX2";
      bankList.Add(record);
    }
    BindAll();
  }

  // The table's handler names bound to the real handlers, each wrapped so that an exception
  // other than a database error stops the run.
  void BindAll() {
    using handlers::BusinessDayHandlers;
    using handlers::EnquiryAnswerHandlers;
    using handlers::NoticeHandlers;
    using handlers::ReRequestAnswerHandlers;
    using handlers::TransferAnswerHandlers;
    const std::pair<const char*, MessageHandler> bound[] = {
        {"ProcRecvGIche", BindHandler(transfers, &TransferAnswerHandlers::ProcRecvGIche)},
        {"ProcRecvJIche_102", BindHandler(transfers, &TransferAnswerHandlers::ProcRecvJIche_102)},
        {"ProcRecvJIche_103", BindHandler(transfers, &TransferAnswerHandlers::ProcRecvJIche_103)},
        {"ProcRecv610100", BindHandler(transfers, &TransferAnswerHandlers::ProcRecv610100)},
        {"ProcRecv611100", BindHandler(transfers, &TransferAnswerHandlers::ProcRecv611100)},
        {"ProcRecv612100", BindHandler(transfers, &TransferAnswerHandlers::ProcRecv612100)},
        {"ProcRecv310400", BindHandler(enquiries, &EnquiryAnswerHandlers::ProcRecv310400)},
        {"ProcRecv610300", BindHandler(enquiries, &EnquiryAnswerHandlers::ProcRecv610300)},
        {"ProcRecv610500", BindHandler(enquiries, &EnquiryAnswerHandlers::ProcRecv610500)},
        {"ProcRecv610600", BindHandler(enquiries, &EnquiryAnswerHandlers::ProcRecv610600)},
        {"ProcRecv910900", BindHandler(enquiries, &EnquiryAnswerHandlers::ProcRecv910900)},
        {"ProcRecv9010990", BindHandler(enquiries, &EnquiryAnswerHandlers::ProcRecv9010990)},
        {"ProcRecv9919100", BindHandler(enquiries, &EnquiryAnswerHandlers::ProcRecv9919100)},
        {"ProcRecv800100", BindHandler(businessDay, &BusinessDayHandlers::ProcRecv800100)},
        {"ProcRecv800300", BindHandler(businessDay, &BusinessDayHandlers::ProcRecv800300)},
        {"ProcRecv800800", BindHandler(businessDay, &BusinessDayHandlers::ProcRecv800800)},
        {"ProcRecv600900", BindHandler(businessDay, &BusinessDayHandlers::ProcRecv600900)},
        {"ProcRecv610900", BindHandler(businessDay, &BusinessDayHandlers::ProcRecv610900)},
        {"ProcRecv810100", BindHandler(businessDay, &BusinessDayHandlers::ProcRecv810100)},
        {"ProcRecv811100", BindHandler(businessDay, &BusinessDayHandlers::ProcRecv811100)},
        {"ProcRecv810300", BindHandler(businessDay, &BusinessDayHandlers::ProcRecv810300)},
        {"ProcRecv300400", BindHandler(businessDay, &BusinessDayHandlers::ProcRecv300400)},
        {"ProcRecv300300", BindHandler(businessDay, &BusinessDayHandlers::ProcRecv300300)},
        {"ProcRecv200300", BindHandler(notices, &NoticeHandlers::ProcRecv200300)},
        {"ProcRecv200900", BindHandler(notices, &NoticeHandlers::ProcRecv200900)},
        {"ProcRecv200400", BindHandler(notices, &NoticeHandlers::ProcRecv200400)},
        {"ProcRecv400100", BindHandler(notices, &NoticeHandlers::ProcRecv400100)},
        {"ProcRecv210640", BindHandler(reRequests, &ReRequestAnswerHandlers::ProcRecv210640)},
        {"ProcRecv210970", BindHandler(reRequests, &ReRequestAnswerHandlers::ProcRecv210970)},
        {"ProcRecv210650", BindHandler(reRequests, &ReRequestAnswerHandlers::ProcRecv210650)},
        {"ProcRecv410640", BindHandler(reRequests, &ReRequestAnswerHandlers::ProcRecv410640)},
        {"ProcRecv710100", BindHandler(reRequests, &ReRequestAnswerHandlers::ProcRecv710100)},
    };
    for (const auto& [name, handler] : bound) {
      dispatcher.SetHandler(name, [name, handler](const protocol::Message& message) {
        try {
          return handler(message);
        } catch (const db::Error&) {
          throw;  // the database failing is what this run expects
        } catch (const std::exception& error) {
          Fail(std::string(name) + " let an error out: " + error.what(), message.bytes());
        }
      });
    }
    for (std::string_view unbound : dispatcher.UnboundHandlers()) {
      Fail("a handler of the dispatch table is not bound here", unbound);
    }
  }

  ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 30))};
  ScopedClock clockScope{clock};
  NullLog log;
  database::ServerDatabase database;  // never connected
  SharedSettings settings;
  ServerConfig config;
  SendQueue sendQueue;
  numbering::MessageNumbering numbering{database.Mydb1(), log};
  banks::BankServices services{database, log, sendQueue, config, numbering};
  banks::BankList bankList;
  handlers::NullAutoSms autoSms;
  handlers::TransferAnswerHandlers transfers{database, log, settings, autoSms};
  handlers::EnquiryAnswerHandlers enquiries{database, log, settings, {}};
  handlers::BusinessDayHandlers businessDay{services, bankList, settings, {}};
  handlers::NoticeHandlers notices{services, bankList, settings, autoSms};
  handlers::ReRequestAnswerHandlers reRequests{services};
  clients::ClientLink clientLink{log, settings, config};
  logging::ReceivedFiles receivedFiles{log, settings};
  dispatch::RecvDispatcher dispatcher{database,   log,           settings,
                                      clientLink, receivedFiles, sendQueue};
};

// Every way of taking a column, over fields spread across the body.
constexpr std::array kEveryTake{
    AnswerColumn{"Received", 85, 4, Take::kAsReceived},
    AnswerColumn{"Trimmed", 120, 20, Take::kTrimmed},
    AnswerColumn{"Name", 140, 20, Take::kName},
    AnswerColumn{"NameFitted", 160, 22, Take::kNameFitted, 16},
    AnswerColumn{"NameTrimmedFitted", 182, 16, Take::kNameTrimmedFitted, 20},
    AnswerColumn{"NameRight", 198, 20, Take::kNameFittedRight, 14},
    AnswerColumn{"Secret", 218, 13, Take::kSecret},
    AnswerColumn{"Bare", 231, 13, Take::kBareNumber},
};

void CheckAnswerUpdate(Server& server, const protocol::Message& message) {
  if (!handlers::MessageNumberIsDigits(server.log, message, "fuzz") ||
      !handlers::BareColumnsAreDigits(server.log, message, "fuzz", kEveryTake)) {
    return;
  }
  const db::Connection& connection = server.database.Mydb1();
  const handlers::UpdateStatement update =
      handlers::AnsweredRowUpdate(connection, message, "T", kEveryTake);
  std::vector<std::string> values;
  std::string skeleton = "UPDATE T SET ";
  for (const AnswerColumn& column : kEveryTake) {
    const std::string value = handlers::ColumnValue(message, column);
    skeleton += std::string(column.column) + " = ";
    if (column.take == Take::kBareNumber) {
      Check(db::isDigits(value), "a bare value is not digits", value);
      skeleton += value + ", ";
    } else {
      values.push_back(value);
      skeleton += "?, ";
    }
  }
  for (const char* value : {"4", kToday, "143000", kToday}) values.push_back(value);
  skeleton += "SR_FLAG = ?, ReceiveDate = ?, ReceiveTime = ? WHERE SeqNo = " + message.seqNo() +
              " and SendDate = ?";
  Check(CheckLiterals(update.Text(), values) == skeleton, "the UPDATE is not the one meant",
        update.Text());

  // The logged text shows the secret as stars of its length and nothing else changes.
  std::vector<std::string> logged = values;
  std::string& secret = logged[6];
  secret.assign(secret.size(), '*');
  CheckLiterals(update.LoggedText(), logged);
}

void CheckNoticeInserts(Server& server, const protocol::Message& message) {
  const handlers::NoticeTable* tables[] = {
      &handlers::kDepositNotices, &handlers::kVirtualDepositNotices, &handlers::kDraftNotices,
      &handlers::kTransferFailureNotices};
  const QDateTime moment = server.clock.now();
  for (const handlers::NoticeTable* table : tables) {
    if (!handlers::NoticeNumbersAreDigits(server.log, message, *table, "fuzz")) return;
    const handlers::InsertStatement insert =
        handlers::NoticeInsert(server.database.Mydb1(), message, *table, moment);
    std::vector<std::string> values;
    for (const handlers::NoticeColumn& column : table->columns) {
      switch (column.value) {
        case handlers::NoticeValue::kField:
          values.push_back(handlers::ColumnValue(message, column.field));
          break;
        case handlers::NoticeValue::kBareNumber:
          break;
        case handlers::NoticeValue::kReceiveDate:
          values.push_back(kToday);
          break;
        case handlers::NoticeValue::kReceiveTime:
          values.push_back("143000");
          break;
      }
    }
    const std::string skeleton = CheckLiterals(insert.Text(), values);
    // Outside the literals only the table's own text and digits.
    for (char c : skeleton) {
      const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                         (c >= 'a' && c <= 'z') || c == '_' || c == ' ' || c == ',' || c == '(' ||
                         c == ')' || c == '?';
      Check(plain, "the INSERT holds a byte of the message outside its literals", insert.Text());
    }
  }
}

}  // namespace
}  // namespace kovo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo;
  using namespace kovo::fuzz;
  static Server server;
  if (size == 0) return 0;

  std::string bytes(reinterpret_cast<const char*>(data) + 1, std::min<std::size_t>(size - 1, 300));
  bytes.resize(300, ' ');
  protocol::Message message = *protocol::Message::fromReceived(bytes);
  const auto table = dispatch::DispatchTable();
  if (data[0] < table.size()) message.setMessageCode(table[data[0]].code);

  server.dispatcher.ProcessMessage(message);
  for (std::size_t i = 0; i < server.sendQueue.size(); ++i) {
    Check(server.sendQueue.at(i).bytes().size() == 300, "a queued message is not 300 bytes",
          server.sendQueue.at(i).bytes());
  }
  CheckAnswerUpdate(server, message);
  CheckNoticeInserts(server, message);

  // Nothing carries over to the next input.
  server.sendQueue.Clear();
  server.clientLink.clientAlertList().Clear();
  for (banks::TConfig& bank : server.bankList.records()) {
    bank.OpenStat = banks::kNotOpen;
    bank.DepositMaxNo = bank.VDepositMaxNo = bank.DraftMaxNo = bank.TaErrMaxNo = 0;
  }
  server.settings.gbSmsID = "SMSID";
  server.settings.gbCommMsg.clear();
  return 0;
}
