/*
 * One atomic counts the taken seats, and TryTake raises it only while it is below the cap. One
 * refusal text feeds both the log line and the JSON-RPC error answer.
 */
#include "server/object/service_seats.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "server/object/json_rpc.h"

namespace kovo::object {
namespace {

QString NoSeatText(int max) {
  return QString("the object service serves at most %1 clients at once; try again later").arg(max);
}

}  // namespace

bool ServiceSeats::TryTake(int max) {
  int taken = taken_.load();
  // On failure compare_exchange_weak reloads taken, so a rival's take is seen and the loop stops
  // once the cap is reached.
  while (taken < max) {
    if (taken_.compare_exchange_weak(taken, taken + 1)) return true;
  }
  return false;
}

std::string NoSeatLogLine(int max) {
  return "Object service connection refused : " + NoSeatText(max).toStdString();
}

QByteArray NoSeatAnswer(const QJsonValue& id, int max) {
  return QJsonDocument(ErrorAnswer(id, rpc::kServiceBusy, NoSeatText(max)))
             .toJson(QJsonDocument::Compact) +
         '\n';
}

}  // namespace kovo::object
