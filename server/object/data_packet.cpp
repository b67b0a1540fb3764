/*
 * Turns a database result into the data packet JSON used by select answers. FieldTypeName maps
 * each MySQL column type to one of the packet's type names, and FieldsJson builds the field list
 * from it. DataPacketJson reads all remaining rows into a QJsonObject, while WriteDataPacket
 * writes the same text in pieces as rows arrive, escaping each value through AppendJsonString.
 * Both consume the result's rows, so a result passed to one has no rows left for the other.
 */
#include "server/object/data_packet.h"

#include <mysql.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include "platform/cp949_utf8.h"
#include "platform/text.h"

namespace kovo::object {

const char* FieldTypeName(const db::Field& field) {
  switch (static_cast<enum_field_types>(field.type)) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_YEAR:
      return "integer";
    case MYSQL_TYPE_LONGLONG:
      return "largeint";
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return "decimal";
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return "float";
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return "date";
    case MYSQL_TYPE_TIME:
      return "time";
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
      return "datetime";
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      return "memo";
    case MYSQL_TYPE_BIT:
      return "bytes";
    default:
      // Any type not listed above, VARCHAR included, is reported as "string".
      return "string";
  }
}

namespace {

QJsonArray FieldsJson(const db::Result& result) {
  QJsonArray fields;
  for (const db::Field& field : result.fields()) {
    fields.append(QJsonObject{{"name", text::toQString(field.name)},
                              {"type", FieldTypeName(field)},
                              {"size", static_cast<qint64>(field.length)}});
  }
  return fields;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view cp949, std::string& scratch) {
  static constexpr char kHex[] = "0123456789abcdef";
  // `scratch` holds the UTF-8 form of one value at a time; clearing it rather than making a new
  // string lets its storage serve the next value.
  scratch.clear();
  text::appendUtf8(scratch, cp949);
  out.push_back('"');
  for (const char c : scratch) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up, which are the parts of multi-byte UTF-8 characters, pass through
    // unchanged. Only control bytes, quotes and backslashes are escaped.
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
      out.push_back(c);
      continue;
    }
    out.push_back('\\');
    switch (byte) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '\b':
        out.push_back('b');
        break;
      case '\f':
        out.push_back('f');
        break;
      case '\n':
        out.push_back('n');
        break;
      case '\r':
        out.push_back('r');
        break;
      case '\t':
        out.push_back('t');
        break;
      default:
        out.append("u00");
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xF]);
    }
  }
  out.push_back('"');
}

bool WriteDataPacket(db::Result& result, const TextSink& write) {
  // The fields are few: Qt writes them, so their text is Qt's own.
  const QByteArray fields = QJsonDocument(FieldsJson(result)).toJson(QJsonDocument::Compact);
  std::string piece = "{\"fields\":";
  piece.append(fields.constData(), static_cast<std::size_t>(fields.size()));
  piece.append(",\"rows\":[");
  std::string scratch;
  bool firstRow = true;
  // An empty result still yields {"fields":[...],"rows":[]}.
  while (result.next()) {
    piece.append(firstRow ? "[" : ",[");
    firstRow = false;
    for (std::size_t column = 0; column < result.fieldCount(); ++column) {
      if (column > 0) piece.push_back(',');
      if (result.isNull(column)) {
        piece.append("null");
      } else {
        AppendJsonString(piece, result.value(column), scratch);
      }
    }
    piece.push_back(']');
    // The size check runs only after a whole row, so a piece can exceed kPacketPieceBytes by up to
    // one row, and a row is never split across pieces.
    if (piece.size() >= kPacketPieceBytes) {
      if (!write(piece)) return false;
      piece.clear();
    }
  }
  piece.append("]}");
  // The last piece carries any remaining rows plus the closing "]}", so `write` is called at least
  // once even for an empty result.
  return write(piece);
}

QJsonObject DataPacketJson(db::Result& result) {
  const QJsonArray fields = FieldsJson(result);
  QJsonArray rows;
  // Unlike WriteDataPacket, this builds the whole packet in memory before returning.
  while (result.next()) {
    QJsonArray row;
    for (std::size_t column = 0; column < result.fieldCount(); ++column) {
      if (result.isNull(column)) {
        row.append(QJsonValue::Null);
      } else {
        row.append(text::toQString(result.value(column)));
      }
    }
    rows.append(row);
  }
  return QJsonObject{{"fields", fields}, {"rows", rows}};
}

}  // namespace kovo::object
