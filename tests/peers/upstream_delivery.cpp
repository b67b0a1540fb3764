/*
 * Drives one batch over one socket. Deliver resets all per-batch state, then writes at once on a
 * live connection or connects and writes from Connected. WriteNextUnit writes a unit and records
 * the replies it is owed. Read cuts incoming bytes into 4-byte replies, checks each one by
 * position against expected_, and writes the next unit once every owed reply is in. After the last
 * unit, Close or Finish ends the batch; Disconnected also finishes it, noting a problem if replies
 * or messages were still outstanding.
 */
#include "tests/peers/upstream_delivery.h"

#include <QTimer>

namespace kovo::peers {
namespace {

constexpr std::size_t kReplySize = 4;
constexpr std::size_t kFirstPiece = 100;

}  // namespace

UpstreamDelivery::UpstreamDelivery(QObject* parent) : QObject(parent), socket_(this) {
  connect(&socket_, &QTcpSocket::connected, this, &UpstreamDelivery::Connected);
  connect(&socket_, &QTcpSocket::readyRead, this, &UpstreamDelivery::Read);
  connect(&socket_, &QTcpSocket::disconnected, this, &UpstreamDelivery::Disconnected);
  connect(&socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    // A connection that fails before it is up emits no disconnected signal, so this sends that
    // case through Disconnected; closed_ keeps it from running a second time.
    if (socket_.state() == QAbstractSocket::UnconnectedState && !closed_) Disconnected();
  });
}

UpstreamDelivery::~UpstreamDelivery() {
  // Detaching first means abort() cannot reach Disconnected while this object is being destroyed.
  socket_.disconnect(this);
  socket_.abort();
}

std::string UpstreamDelivery::ExpectedReply(std::string_view message) {
  // The service is the 3 bytes at offset 12; a message shorter than 15 bytes has none and is owed
  // "2222".
  const std::string_view service = message.size() >= 15 ? message.substr(12, 3) : "";
  return service == "QX2" || service == "VAS" ? "1111" : "2222";
}

void UpstreamDelivery::Deliver(const QString& host, quint16 port, Plan plan) {
  plan_ = std::move(plan);
  delivering_ = true;
  nextMessage_ = 0;
  repliesWanted_ = 0;
  done_ = false;
  pending_.clear();
  replies_.clear();
  expected_.clear();
  problems_.clear();
  // A connection kept open by an earlier plan with closeAtEnd false starts writing the new batch
  // at once.
  if (connected()) {
    WriteNextUnit();
  } else {
    ConnectTo(host, port);
  }
}

void UpstreamDelivery::ConnectTo(const QString& host, quint16 port) {
  closed_ = false;
  if (!localAddress_.isNull()) socket_.bind(localAddress_);
  socket_.connectToHost(host, port);
}

void UpstreamDelivery::Write(const std::string& bytes) {
  socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
  socket_.flush();
}

void UpstreamDelivery::Connected() {
  if (delivering_) WriteNextUnit();
}

void UpstreamDelivery::WriteNextUnit() {
  if (nextMessage_ >= plan_.messages.size()) {
    if (plan_.closeAtEnd) {
      Close();  // done once the close is through
    } else {
      Finish();
    }
    return;
  }
  const std::string& first = plan_.messages[nextMessage_++];
  // The expectation is recorded before the write, so a reply can never arrive ahead of its entry
  // in expected_.
  expected_.push_back(ExpectedReply(first));
  ++repliesWanted_;
  switch (plan_.split) {
    case Split::kWhole:
      Write(first);
      break;
    case Split::kHundredThenRest: {
      Write(first.substr(0, kFirstPiece));
      // A message of 100 bytes or fewer sends an empty rest after the gap.
      const std::string rest = first.size() > kFirstPiece ? first.substr(kFirstPiece) : "";
      // If the connection is gone when the gap ends, the rest is dropped and the batch is left to
      // Disconnected.
      QTimer::singleShot(plan_.pieceGapMs, this, [this, rest] {
        if (connected()) Write(rest);
      });
      break;
    }
    case Split::kTwoAtOnce: {
      std::string both = first;
      // With an odd count the last unit holds one message; for example, 3 messages make units of 2
      // and 1.
      if (nextMessage_ < plan_.messages.size()) {
        const std::string& second = plan_.messages[nextMessage_++];
        expected_.push_back(ExpectedReply(second));
        ++repliesWanted_;
        both += second;
      }
      Write(both);
      break;
    }
  }
}

void UpstreamDelivery::Read() {
  const QByteArray data = socket_.readAll();
  pending_.append(data.constData(), static_cast<std::size_t>(data.size()));
  while (pending_.size() >= kReplySize) {
    const std::string reply = pending_.substr(0, kReplySize);
    pending_.erase(0, kReplySize);
    replies_.push_back(reply);
    // Outside a delivery, replies are still stored but not checked.
    if (!delivering_ || done_) continue;
    // Replies are matched by position: the third reply is checked against the third message's
    // expected reply.
    const std::size_t index = replies_.size() - 1;
    if (index >= expected_.size()) {
      problems_.push_back("reply nobody asked for: " + reply);
    } else if (reply != expected_[index]) {
      problems_.push_back("message " + std::to_string(index) + " got " + reply + ", wanted " +
                          expected_[index]);
    }
  }
  // Example: after a two-message unit repliesWanted_ is 2, and the next unit goes out only once
  // replies_ holds 2.
  if (delivering_ && !done_ && replies_.size() >= repliesWanted_) WriteNextUnit();
}

void UpstreamDelivery::Disconnected() {
  closed_ = true;
  if (!delivering_ || done_) return;
  // The batch counts as cut short if any reply is still owed or any message was never written;
  // after the plan's own Close, both conditions are met and no problem is added.
  if (replies_.size() < expected_.size() || nextMessage_ < plan_.messages.size()) {
    problems_.push_back("connection closed after " + std::to_string(replies_.size()) +
                        " replies of " + std::to_string(plan_.messages.size()));
  }
  Finish();
}

void UpstreamDelivery::Finish() {
  done_ = true;
  delivering_ = false;
  emit finished();
}

}  // namespace kovo::peers
