#pragma once
// How the command-line client prints a call's result (UTF-8 text, ending in a line feed).

#include <QJsonValue>
#include <QString>

#include "server/object/client/object_client.h"

namespace kovo::object {

// Header, a rule and one line per row, columns padded to their widest value (a Korean character
// counts two columns, as a terminal shows it); numeric columns right-aligned; NULL as "NULL".
QString DataPacketTable(const DataPacket& packet);

// A data packet as a table, a list one item per line, null as nothing, a text or a number as
// itself; with `json` the result's compact JSON instead.
QString ResultText(const QJsonValue& result, bool json);

}  // namespace kovo::object
