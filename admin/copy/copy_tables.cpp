/*
 * Finds a table description in kCopyTables by its name.
 */
#include "admin/copy/copy_tables.h"

namespace kovo::admin {

const TableCopy* FindTableCopy(std::string_view name) {
  for (const TableCopy* table : kCopyTables) {
    if (SameColumnName(table->name, name)) return table;
  }
  return nullptr;
}

}  // namespace kovo::admin
