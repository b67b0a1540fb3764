#pragma once
// The data packet a select call answers with:
//   {"fields":[{"name":"SeqNo","type":"string","size":6},...],"rows":[["000001",...],...]}
// Values are text (cp949 converted to UTF-8), NULL is null. Types: "string", "integer",
// "largeint", "decimal", "float", "date", "time", "datetime", "memo" (TEXT and BLOB columns),
// "bytes" (BIT); size is the column's declared width.

#include <QJsonObject>
#include <functional>
#include <string>
#include <string_view>

#include "platform/db.h"

namespace kovo::object {

const char* FieldTypeName(const db::Field& field);

// Reads the rows of `result` that are left (all of them for a fresh result).
QJsonObject DataPacketJson(db::Result& result);

// Takes an answer's text piece by piece, in order; false when it cannot take more (the client
// is gone), which stops the writer.
using TextSink = std::function<bool(std::string_view)>;

// The same packet as compact JSON text, byte for byte what QJsonDocument gives for
// DataPacketJson(result), written as the rows are read (a streamed result is never held whole):
// `write` gets pieces of about kPacketPieceBytes. False when `write` refused a piece. Throws
// db::Error when a row cannot be read; what was written before stays written.
inline constexpr std::size_t kPacketPieceBytes = 64 * 1024;
bool WriteDataPacket(db::Result& result, const TextSink& write);

// Appends `cp949` as a JSON string (quotes included) of its UTF-8 text, escaped as QJsonDocument
// escapes. `scratch` is room the caller keeps between values.
void AppendJsonString(std::string& out, std::string_view cp949, std::string& scratch);

}  // namespace kovo::object
