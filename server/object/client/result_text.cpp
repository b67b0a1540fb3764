/*
 * Turns a call's JSON result into the text the command-line client prints. ResultText chooses the
 * form: compact JSON when asked, a padded table through DataPacketTable for an object carrying
 * "fields", one line per array item, or else the value itself. Table widths and padding are
 * measured by DisplayWidth in converted bytes rather than in QChars, so that wide characters line
 * up with the terminal's columns.
 */
#include "server/object/client/result_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <vector>

#include "platform/text.h"

namespace kovo::object {
namespace {

// Terminal columns: cp949 gives Korean (and other wide) characters two bytes.
qsizetype DisplayWidth(const QString& text) {
  // The width is the byte length that text::fromQString produces, so "가" counts 2 here where
  // QString::size() says 1.
  return static_cast<qsizetype>(text::fromQString(text).size());
}

QString Pad(const QString& text, qsizetype width, bool right) {
  // Text that is already as wide as `width`, or wider, gets no fill; std::max keeps the count from
  // going negative.
  const QString fill(std::max<qsizetype>(0, width - DisplayWidth(text)), QLatin1Char(' '));
  return right ? fill + text : text + fill;
}

bool IsNumeric(const QString& type) {
  return type == "integer" || type == "largeint" || type == "decimal" || type == "float";
}

QString JsonText(const QJsonValue& value) {
  if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  // A scalar: wrap it, then cut the brackets off.
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  // Example: the number 5 is written as "[5]", and mid(1, size - 2) leaves "5". A string keeps its
  // JSON quotes.
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

}  // namespace

QString DataPacketTable(const DataPacket& packet) {
  const auto cell = [](const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("NULL");
  };
  std::vector<qsizetype> widths;
  // Widths start from the header names, so a column is never narrower than its name.
  for (const DataPacket::Field& field : packet.fields) widths.push_back(DisplayWidth(field.name));
  for (const auto& row : packet.rows) {
    // Cells beyond the last field are ignored, and a short row leaves the widths of its missing
    // columns unchanged.
    for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column) {
      widths[column] = std::max(widths[column], DisplayWidth(cell(row[column])));
    }
  }
  const auto line = [&](const auto& value) {
    QStringList cells;
    for (std::size_t column = 0; column < widths.size(); ++column) {
      // Example: a decimal column of width 6 holding "12" gets four spaces in front of the value.
      cells.append(Pad(value(column), widths[column], IsNumeric(packet.fields[column].type)));
    }
    // No padding after the last column.
    QString text = cells.join(QLatin1String("  "));
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text + QLatin1Char('\n');
  };
  // First comes the header of field names, then a rule with one dash per unit of column width,
  // then one line per row. A row shorter than the fields prints empty cells.
  QString out = line([&](std::size_t column) { return packet.fields[column].name; });
  out += line([&](std::size_t column) { return QString(widths[column], QLatin1Char('-')); });
  for (const auto& row : packet.rows) {
    out += line(
        [&](std::size_t column) { return column < row.size() ? cell(row[column]) : QString(); });
  }
  return out;
}

QString ResultText(const QJsonValue& result, bool json) {
  if (json) return JsonText(result) + QLatin1Char('\n');
  // The checks run in order, so JSON output takes precedence over everything else. Only an object
  // with a "fields" key is read as a data packet; any other object falls through to compact JSON
  // at the end.
  if (result.isObject() && result.toObject().contains("fields")) {
    return DataPacketTable(DataPacket::FromJson(result));
  }
  if (result.isArray()) {
    QString out;
    for (const QJsonValue& item : result.toArray()) {
      out += (item.isString() ? item.toString() : JsonText(item)) + QLatin1Char('\n');
    }
    return out;
  }
  // A null or undefined result prints nothing, not even a line feed.
  if (result.isNull() || result.isUndefined()) return {};
  if (result.isString()) return result.toString() + QLatin1Char('\n');
  return JsonText(result) + QLatin1Char('\n');
}

}  // namespace kovo::object
