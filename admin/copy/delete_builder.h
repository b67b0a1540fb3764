#pragma once
// The DELETE of a date range that the backup and restore windows run after a copy.

#include <string>
#include <string_view>

#include "platform/db.h"

namespace kovo::admin {

// The shape is chosen by the two column names alone:
//   both given:    delete from `T` where `Col1`>='Val1' and   `Col2`<='Val2'
//   only Col2:     delete from `T` where `Col2` < 'Val2'
//   Col2 empty:    delete from `T`
// Names are quoted as identifiers and values escaped, so neither can change the statement.
std::string MakeDeleteSql(std::string_view table, std::string_view Col1, std::string_view Val1,
                          std::string_view Col2, std::string_view Val2,
                          const db::Connection& quoting);

}  // namespace kovo::admin
