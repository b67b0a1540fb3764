#pragma once
// The payee migration: every row of the previous system's payee table daesang_old copied into
// daesang, in its column order (name, account number, bank code, resident number, then the
// three phone columns empty). Values are escaped, so a name holding a quote is copied as it is.
// Nothing is checked for duplicates: a second run copies every row again.

#include <cstddef>

#include "server/database/server_database.h"

namespace kovo::app {

// Copies the rows one INSERT each and returns how many were copied. The first failing
// statement passes out as db::Error and ends the copy; the rows copied before it stay.
// Main thread.
std::size_t MigratePayees(database::ServerDatabase& database);

}  // namespace kovo::app
