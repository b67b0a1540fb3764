#pragma once
// The data packet a select call answers with:
//   {"fields":[{"name":"SeqNo","type":"string","size":6},...],"rows":[["000001",...],...]}
// Values are text (cp949 converted to UTF-8), NULL is null. Types: "string", "integer",
// "largeint", "decimal", "float", "date", "time", "datetime", "memo" (TEXT and BLOB columns),
// "bytes" (BIT); size is the column's declared width.

#include <QJsonObject>

#include "platform/db.h"

namespace kovo::object {

const char* FieldTypeName(const db::Field& field);

// Reads the rows of `result` that are left (all of them for a fresh result).
QJsonObject DataPacketJson(db::Result& result);

}  // namespace kovo::object
