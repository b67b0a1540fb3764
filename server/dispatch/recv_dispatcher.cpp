#include "server/dispatch/recv_dispatcher.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <set>
#include <stdexcept>
#include <tuple>

#include "platform/db.h"
#include "platform/text.h"
#include "server/clients/client_link.h"
#include "server/core/log.h"
#include "server/core/send_queue.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/handlers/received_moment.h"
#include "server/links/receive_link.h"
#include "server/logging/received_files.h"
#include "server/protocol/whole_number.h"

namespace kovo::dispatch {
namespace {

constexpr int kBodyOffset = protocol::Message::kHeaderSize;
constexpr int kBodyWidth = protocol::Message::kSize - protocol::Message::kHeaderSize;
// Message numbers per owner look-up statement.
constexpr std::size_t kOwnerLookUpChunk = 1000;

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
  yielded_ = false;
  const auto turnEnds = std::chrono::steady_clock::now() + kTurn;
  const std::size_t count = recvList.size();
  // A database that cannot commit cannot take the answers either; they wait for the next try.
  // A connection found lost by the first "Commit" connects again for the second.
  if (!Commit("before batch") && !(database_.Mydb1().lost() && Commit("before batch"))) return;
  bool stopped = false;
  for (std::size_t i = 0; i < count && !recvList.empty(); ++i) {
    bool processed;
    {
      const handlers::ReceivedMomentScope moment(recvList.front().answeredAt);
      processed = ProcessMessage(recvList.front());
    }
    if (!processed) {
      log_.AddLog("ProcessRecvList stopped, " +
                  std::string(stoppedByLoss_ ? "database connection lost" : "database error") +
                  " during " + recvList.front().messageCode() + " " + recvList.front().seqNo() +
                  " : " + stopError_ + " : " + std::to_string(recvList.size()) +
                  " message(s) wait, that one again");
      stopped = true;
      break;
    }
    recvList.pop_front();
    if (entryRemoved) entryRemoved();
    // The rest would only fail too; it waits until the connection is back.
    if (database_.Mydb1().lost() && !recvList.empty()) {
      log_.AddLog("ProcessRecvList stopped, database connection lost : " +
                  std::to_string(recvList.size()) + " message(s) wait");
      stopped = true;
      break;
    }
    // The links' events wait while a batch is processed: they get their turn now and then.
    if (!recvList.empty() && std::chrono::steady_clock::now() >= turnEnds) {
      yielded_ = true;
      break;
    }
  }
  // Every turn ends with the notices of what it stored, so a line that stays busy, or waits for
  // the database, does not hold them back. A turn the database stopped tries only when it stored
  // something; when it cannot commit, they wait for the next turn.
  if (stopped && pendingNotices_.empty()) return;
  if (!Commit("after batch")) return;
  AddPendingClientAlerts();
  clients_.SendNoticesAtEndOfBatch();
}

bool RecvDispatcher::ProcessMessage(const protocol::Message& message) {
  if (!protocol::IsOurService(message.service())) {
    // What a peer sent under another service: within the receive link's bounds for it, the rest
    // counted. The entry and the copy the batch works on are both the message as received.
    otherServiceLog_->Add(otherServiceShare_,
                          {std::string(message.headerBytes()), "Packet Error : Not QX2 OR VAS",
                           "RecvList : " + message.bytes(), "CopyData : " + message.bytes()});
    return true;
  }
  log_.AddLog(std::string(message.headerBytes()));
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
  const handlers::Outcome outcome = RunHandler(*rule, message);
  switch (outcome.kind()) {
    case handlers::Outcome::Kind::kRetry:
      // The error that ended the try may come after the loss that caused it (a reconnection
      // that failed).
      stoppedByLoss_ = outcome.lost() || database_.Mydb1().lost();
      stopError_ = outcome.error();
      return false;
    case handlers::Outcome::Kind::kNotHandled:
      LogNotHandled(message, outcome.error());
      return true;
    case handlers::Outcome::Kind::kDone:
      break;
  }
  if (rule->armSendQueue) sendQueue_.ApplyArmingRule();
  NoteClients(*rule, message);
  if (rule->save == SaveRule::kWhenHandled && settings_.gbSR_MODE == 1) Save(code, message);
  return true;
}

void RecvDispatcher::LogNotHandled(const protocol::Message& message,
                                   const std::string& databaseError) {
  // The network was answered "1111" for it: what is not stored stays whole in the log.
  const std::string cause = databaseError.empty() ? "" : databaseError + ", ";
  log_.AddLog(message.messageCode() + " not handled, " + cause + "message : " + message.bytes());
}

handlers::Outcome RecvDispatcher::RunHandler(const DispatchRule& rule,
                                             const protocol::Message& message) {
  const auto found = handlers_.find(rule.handler);
  const auto logBroken = [&](const std::string& why) {
    log_.AddLog(message.messageCode() + " handler error, message not handled : " +
                std::string(rule.handler) + " : " + why);
  };
  // One message that breaks its handler must not hold back the rest of the batch; a database
  // error that escapes it counts as its statement's.
  try {
    return found->second(message);
  } catch (const db::Error& error) {
    const handlers::Outcome failed = handlers::Outcome::Failed(error);
    if (!failed.retry()) logBroken(db::describe(error));
    return failed;
  } catch (const std::exception& error) {
    logBroken(db::describe(error));
  } catch (...) {
    logBroken("unknown exception");
  }
  return false;
}

void RecvDispatcher::NoteClients(const DispatchRule& rule, const protocol::Message& message) {
  if (rule.notice == NoticeRule::kNone) return;
  PendingNotice notice{&rule, message.messageCode(), {}, {}};
  if (rule.notice != NoticeRule::kAll) {
    notice.seqNo = message.seqNo();
    // Outside input written bare into the look-up.
    if (!db::isDigits(notice.seqNo)) {
      log_.AddLog("Client Alert SeqNo not digits, no notice : " + notice.code + " : " +
                  notice.seqNo);
      return;
    }
    notice.sendDate = message.sendDate();
  }
  pendingNotices_.push_back(std::move(notice));
}

void RecvDispatcher::AddPendingClientAlerts() {
  // The answers of one table and one date are looked up together.
  using GroupKey = std::tuple<std::string_view, std::string_view, std::string>;
  struct Group {
    std::set<std::int64_t> numbers;
    std::map<std::int64_t, std::string> owners;  // the first row's column per number
    std::set<std::int64_t> failed;
  };
  const auto number = [](std::string_view digits) {
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() ? value : -1;
  };
  const auto keyOf = [](const PendingNotice& notice) {
    return GroupKey{notice.rule->ownerTable, notice.rule->ownerColumn, notice.sendDate};
  };

  std::map<GroupKey, Group> groups;
  for (const PendingNotice& notice : pendingNotices_) {
    if (notice.rule->notice == NoticeRule::kAll) continue;
    groups[keyOf(notice)].numbers.insert(number(notice.seqNo));
  }
  for (auto& [key, group] : groups) {
    const auto& [table, column, sendDate] = key;
    for (auto first = group.numbers.begin(); first != group.numbers.end();) {
      auto last = first;
      std::string list;
      for (std::size_t n = 0; last != group.numbers.end() && n < kOwnerLookUpChunk; ++last, ++n) {
        if (!list.empty()) list += ',';
        list += std::to_string(*last);
      }
      std::string sql;
      try {
        sql = "SELECT SeqNo, " + std::string(column) + " FROM " + std::string(table) +
              " WHERE SeqNo IN (" + list + ") and SendDate = '" +
              database_.Mydb1().escape(sendDate) + "'";
        db::Result& result = database_.OpenSelectSql(sql);
        while (result.next()) {
          group.owners.try_emplace(number(result.value(0)), result.value(1));
        }
      } catch (const std::exception& error) {
        log_.AddLog("Client Alert owner look-up error : " + std::string(table) + " : " +
                    db::describe(error));
        log_.AddLog(sql);
        group.failed.insert(first, last);
      }
      first = last;
    }
  }

  for (const PendingNotice& notice : pendingNotices_) {
    if (notice.rule->notice == NoticeRule::kAll) {
      clients_.AddClientAlert(notice.code, "ALL");
      continue;
    }
    const Group& group = groups[keyOf(notice)];
    const std::int64_t seqNo = number(notice.seqNo);
    if (group.failed.contains(seqNo)) continue;
    const auto owner = group.owners.find(seqNo);
    const std::string userId = owner == group.owners.end() ? std::string() : owner->second;
    if (notice.rule->notice == NoticeRule::kOwnerWithUser && userId.empty()) continue;
    clients_.AddClientAlert(notice.code, userId);
  }
  pendingNotices_.clear();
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
    log_.AddLog("ProcessRecvList Commit Error (" + std::string(where) +
                ") : " + db::describe(error));
    return false;
  }
}

}  // namespace kovo::dispatch
