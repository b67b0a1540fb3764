#pragma once
// The upstream peer's answering mode: once the peer has acknowledged a request, the network's
// answer to it (network_answers.h) goes to the server's receive port on a connection of its
// own, as a batch of one message, and the server's reply must be "1111". Answers go out one
// batch after the other, in the order of the acknowledgements; a request without an answer
// sends nothing. A batch that has not ended kDeliveryTimeoutMs after it began counts as
// failed, so that a server that never replies cannot hold back the answers after it.
//
// A QObject of the peer's thread; needs that thread's event loop.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>
#include <string>

#include "tests/peers/network_answers.h"

namespace kovo::peers {

class UpstreamDelivery;
class UpstreamPeer;

class NetworkAnswering : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDeliveryTimeoutMs = 10000;

  // Answers what `peer` acknowledges, at the receive port `host`:`port`.
  NetworkAnswering(UpstreamPeer& peer, QString host, quint16 port, QObject* parent = nullptr);
  ~NetworkAnswering() override;

  // Answers delivered and replied "1111", and those that were not.
  int delivered() const { return delivered_; }
  int failed() const { return failed_; }
  // No answer waiting or on its way.
  bool idle() const { return waiting_.empty() && !current_; }

 signals:
  // One answer's batch is over: `problem` is empty when the server took it with "1111".
  void answerDelivered(const QByteArray& answer, const QString& problem);

 private:
  void Answer(const QByteArray& request);
  void DeliverNext();
  void Delivered(int batch);

  QString host_;
  quint16 port_;
  NetworkAnswers answers_;
  std::deque<std::string> waiting_;
  std::string currentAnswer_;
  std::unique_ptr<UpstreamDelivery> current_;
  int batch_ = 0;  // numbers the batches, so that a late end of an abandoned one is ignored
  QTimer deadline_;
  int delivered_ = 0;
  int failed_ = 0;
};

}  // namespace kovo::peers
