/*
 * Turns each acknowledgement from the upstream peer into at most one answer delivery. Answer asks
 * NetworkAnswers for the answer and queues it, and DeliverNext starts a fresh UpstreamDelivery
 * only when none is current. Delivered ends a batch when the delivery finishes or the deadline
 * fires; it counts the batch, reports it and starts the next one. So deliveries run one at a time,
 * in the order the acknowledgements came.
 */
#include "tests/peers/network_answering.h"

#include "tests/peers/upstream_delivery.h"
#include "tests/peers/upstream_peer.h"

namespace kovo::peers {

NetworkAnswering::NetworkAnswering(UpstreamPeer& peer, QString host, quint16 port, QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port) {
  connect(&peer, &UpstreamPeer::acknowledged, this, &NetworkAnswering::Answer);
  deadline_.setSingleShot(true);
  deadline_.setInterval(kDeliveryTimeoutMs);
  // The deadline ends the current batch under its own number; Delivered treats it like a finish,
  // and since done() is still false it counts as failed.
  connect(&deadline_, &QTimer::timeout, this, [this] { Delivered(batch_); });
}

NetworkAnswering::~NetworkAnswering() = default;

void NetworkAnswering::Answer(const QByteArray& request) {
  std::optional<std::string> answer =
      answers_.AnswerTo(std::string_view(request.constData(), request.size()));
  if (!answer) return;
  waiting_.push_back(std::move(*answer));
  if (!current_) DeliverNext();
}

void NetworkAnswering::DeliverNext() {
  if (waiting_.empty()) return;
  currentAnswer_ = std::move(waiting_.front());
  waiting_.pop_front();
  current_ = std::make_unique<UpstreamDelivery>();
  // Each batch gets a fresh number, so a queued finished signal from an abandoned delivery carries
  // an older number and Delivered ignores it.
  const int batch = ++batch_;
  // Queued: the delivery is destroyed here, never inside its own signal.
  connect(
      current_.get(), &UpstreamDelivery::finished, this, [this, batch] { Delivered(batch); },
      Qt::QueuedConnection);
  deadline_.start();
  current_->Deliver(host_, port_, UpstreamDelivery::Plan{{currentAnswer_}});
}

void NetworkAnswering::Delivered(int batch) {
  if (batch != batch_ || !current_) return;
  deadline_.stop();
  // Moving the delivery out of current_ makes idle() true before the signal is emitted, and the
  // delivery is destroyed when this call returns.
  const std::unique_ptr<UpstreamDelivery> delivery = std::move(current_);
  QString problem;
  if (!delivery->done()) {
    problem = QStringLiteral("no reply within %1 ms").arg(kDeliveryTimeoutMs);
  } else if (!delivery->ok()) {
    problem = QString::fromStdString(delivery->problems().front());
  }
  if (problem.isEmpty()) {
    ++delivered_;
  } else {
    ++failed_;
  }
  emit answerDelivered(
      QByteArray(currentAnswer_.data(), static_cast<qsizetype>(currentAnswer_.size())), problem);
  DeliverNext();
}

}  // namespace kovo::peers
