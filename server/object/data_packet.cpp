#include "server/object/data_packet.h"

#include <mysql.h>
#include <QJsonArray>
#include <QString>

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
      return "string";
  }
}

QJsonObject DataPacketJson(db::Result& result) {
  QJsonArray fields;
  for (const db::Field& field : result.fields()) {
    fields.append(QJsonObject{{"name", text::toQString(field.name)},
                              {"type", FieldTypeName(field)},
                              {"size", static_cast<qint64>(field.length)}});
  }
  QJsonArray rows;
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
