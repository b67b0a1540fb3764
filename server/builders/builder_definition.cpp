/*
 * Turns one selected row into message text by walking a builder's layout, and words the log line
 * for a message of the wrong length.
 */
#include "server/builders/builder_definition.h"

#include <stdexcept>

#include "platform/text.h"

namespace kovo::builders {
namespace {

// The build date, build time and company name come first, then the builder's derive rule. Any "#"
// name still left throws logic_error, because no column holds it, and every other name is read
// from the row.
std::string ValueOf(const BuilderDefinition& builder, const RowSource& row, std::string_view name) {
  if (name == kBuildDate) return std::string(row.buildDate);
  if (name == kBuildTime) return std::string(row.buildTime);
  if (name == kCompanyName) return std::string(row.companyName);
  if (builder.derive != nullptr) {
    if (std::optional<std::string> derived = builder.derive(name, row)) return *std::move(derived);
  }
  if (name.starts_with('#'))
    throw std::logic_error(std::string(builder.name) + " has no value for " + std::string(name));
  return row.column(name);
}

}  // namespace

void AssembleRow(const BuilderDefinition& builder, const RowSource& row, std::string& message) {
  for (const protocol::MessageField& field : builder.layout) {
    // Fixed fields are encoded from empty text without reading the row, so their column name is
    // never looked up.
    message += protocol::EncodeField(field, field.kind == protocol::FieldKind::kFixed
                                                ? std::string()
                                                : ValueOf(builder, row, field.column));
  }
}

std::string LengthRefusalLine(std::string_view message) {
  return "읽은 데이타 길이 : "_cp949 + std::to_string(message.size()) +
         "300바이트가 아니면 보낼수가 없습니다."_cp949 + "전문내용 :"_cp949 +
         std::string(message.substr(0, 120));
}

}  // namespace kovo::builders
