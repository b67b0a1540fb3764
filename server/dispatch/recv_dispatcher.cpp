#include "server/dispatch/recv_dispatcher.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/db.h"
#include "platform/text.h"
#include "server/clients/client_link.h"
#include "server/core/log.h"
#include "server/core/send_queue.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/logging/received_files.h"
#include "server/protocol/whole_number.h"

namespace kovo::dispatch {
namespace {

constexpr int kBodyOffset = protocol::Message::kHeaderSize;
constexpr int kBodyWidth = protocol::Message::kSize - protocol::Message::kHeaderSize;

}  // namespace

RecvDispatcher::RecvDispatcher(database::ServerDatabase& database, Log& log,
                               SharedSettings& settings, clients::ClientLink& clients,
                               logging::ReceivedFiles& receivedFiles, SendQueue& sendQueue)
    : database_(database),
      log_(log),
      settings_(settings),
      clients_(clients),
      receivedFiles_(receivedFiles),
      sendQueue_(sendQueue) {
  SetHandler(kCommonNoticeHandler, [this](const protocol::Message& message) {
    settings_.gbCommMsg = message.read(kBodyOffset, kBodyWidth);
    return true;
  });
}

void RecvDispatcher::SetHandler(std::string_view name, handlers::MessageHandler handler) {
  const auto table = DispatchTable();
  if (std::none_of(table.begin(), table.end(),
                   [&](const DispatchRule& rule) { return rule.handler == name; })) {
    throw std::invalid_argument("no received message is dispatched to " + std::string(name));
  }
  handlers_[std::string(name)] = std::move(handler);
}

bool RecvDispatcher::HasHandler(std::string_view name) const {
  const auto found = handlers_.find(name);
  return found != handlers_.end() && found->second;
}

std::vector<std::string_view> RecvDispatcher::UnboundHandlers() const {
  std::vector<std::string_view> unbound;
  for (const DispatchRule& rule : DispatchTable()) {
    if (!HasHandler(rule.handler) &&
        std::find(unbound.begin(), unbound.end(), rule.handler) == unbound.end()) {
      unbound.push_back(rule.handler);
    }
  }
  return unbound;
}

void RecvDispatcher::ProcessRecvList(links::ReceivedMessages& recvList,
                                     const std::function<void()>& entryRemoved) {
  const std::size_t count = recvList.size();
  // A database that cannot commit cannot take the answers either; they wait for the next try.
  // A connection found lost by the first "Commit" connects again for the second.
  if (!Commit("before batch") && !(database_.Mydb1().lost() && Commit("before batch"))) return;
  for (std::size_t i = 0; i < count && !recvList.empty(); ++i) {
    if (!ProcessMessage(recvList.front())) {
      log_.AddLog("ProcessRecvList stopped, database connection lost during " +
                  recvList.front().messageCode() + " " + recvList.front().seqNo() + " : " +
                  std::to_string(recvList.size()) + " message(s) wait, that one again");
      return;
    }
    cutTries_ = 0;
    recvList.pop_front();
    if (entryRemoved) entryRemoved();
    // The rest would only fail too; it waits until the connection is back.
    if (database_.Mydb1().lost() && !recvList.empty()) {
      log_.AddLog("ProcessRecvList stopped, database connection lost : " +
                  std::to_string(recvList.size()) + " message(s) wait");
      return;
    }
  }
  if (!Commit("after batch")) return;
  clients_.SendNoticesAtEndOfBatch();
}

bool RecvDispatcher::ProcessMessage(const protocol::Message& message) {
  log_.AddLog(std::string(message.headerBytes()));
  if (!protocol::IsOurService(message.service())) {
    log_.AddLog("Packet Error : Not QX2 OR VAS");
    // The entry and the copy the batch works on; both are the message as received.
    log_.AddLog("RecvList : " + message.bytes());
    log_.AddLog("CopyData : " + message.bytes());
    return true;
  }
  return Dispatch(message, message.messageCodeNumber());
}

bool RecvDispatcher::Dispatch(const protocol::Message& message, int code) {
  const DispatchRule* rule = FindDispatchRule(code);
  if (rule == nullptr) {
    static const std::string unknown = "Window Message 내 업무구분코드 오류"_cp949;
    log_.AddLog(unknown);
    LogNotHandled(message);
    return true;
  }
  if (!HasHandler(rule->handler)) {
    log_.AddLog(message.messageCode() + " handler not available : " + std::string(rule->handler));
    LogNotHandled(message);
    // Kept for the outside program as any received message of its kind would be.
    if (rule->save == SaveRule::kWhenHandled && settings_.gbSR_MODE == 1) Save(code, message);
    return true;
  }
  const std::uint64_t losses = database_.Mydb1().losses();
  if (!RunHandler(*rule, message)) {
    if (database_.Mydb1().losses() != losses && ++cutTries_ < kMaxCutTries) return false;
    LogNotHandled(message);
    return true;
  }
  if (rule->armSendQueue) sendQueue_.ApplyArmingRule();
  NoteClients(*rule, message);
  if (rule->save == SaveRule::kWhenHandled && settings_.gbSR_MODE == 1) Save(code, message);
  return true;
}

void RecvDispatcher::LogNotHandled(const protocol::Message& message) {
  // The network was answered "1111" for it: what is not stored stays whole in the log.
  log_.AddLog(message.messageCode() + " not handled, message : " + message.bytes());
}

bool RecvDispatcher::RunHandler(const DispatchRule& rule, const protocol::Message& message) {
  const auto found = handlers_.find(rule.handler);
  // One message that breaks its handler must not hold back the rest of the batch.
  try {
    return found->second(message);
  } catch (const std::exception& error) {
    log_.AddLog(message.messageCode() + " handler error, message not handled : " +
                std::string(rule.handler) + " : " + error.what());
  } catch (...) {
    log_.AddLog(message.messageCode() + " handler error, message not handled : " +
                std::string(rule.handler) + " : unknown exception");
  }
  return false;
}

void RecvDispatcher::NoteClients(const DispatchRule& rule, const protocol::Message& message) {
  const std::string code = message.messageCode();
  switch (rule.notice) {
    case NoticeRule::kNone:
      return;
    case NoticeRule::kAll:
      clients_.AddClientAlert(code, "ALL");
      return;
    case NoticeRule::kOwner:
    case NoticeRule::kOwnerWithUser:
      break;
  }

  const std::string seqNo = message.seqNo();
  // Outside input written bare into the look-up.
  if (!db::isDigits(seqNo)) {
    log_.AddLog("Client Alert SeqNo not digits, no notice : " + code + " : " + seqNo);
    return;
  }
  std::string sql;
  std::string userId;
  try {
    sql = std::string(rule.ownerQuery) + seqNo + " and SendDate = '" +
          database_.Mydb1().escape(message.sendDate()) + "'";
    db::Result& result = database_.OpenSelectSql(sql);
    if (result.next()) userId = result.value(rule.ownerColumn);
  } catch (const std::exception& error) {
    log_.AddLog("Client Alert owner look-up error : " + code + " : " + error.what());
    log_.AddLog(sql);
    return;
  }
  if (rule.notice == NoticeRule::kOwnerWithUser && userId.empty()) return;
  clients_.AddClientAlert(code, userId);
}

void RecvDispatcher::Save(int code, const protocol::Message& message) {
  try {
    receivedFiles_.SaveFile(code, message.bytes());
  } catch (const std::exception& error) {
    log_.AddLog("SaveFile Error : " + message.messageCode() + " : " + message.seqNo() + " : " +
                error.what());
  }
}

bool RecvDispatcher::Commit(std::string_view where) {
  try {
    database_.ExecUpdateSql("Commit");
    return true;
  } catch (const std::exception& error) {
    log_.AddLog("ProcessRecvList Commit Error (" + std::string(where) + ") : " + error.what());
    return false;
  }
}

}  // namespace kovo::dispatch
