#pragma once
// The copy of the message-number counter descalloc, which has rules of its own.

#include "admin/copy/copy_hooks.h"
#include "admin/copy/sql_text.h"
#include "admin/copy/table_copy.h"
#include "admin/copy/table_copy_engine.h"
#include "platform/db.h"

namespace kovo::admin {

// Copies the counter rows of the range (one per day) from `source` to `target`, never lowering
// a counter: the counter hands out message numbers that must never repeat, so a day the target
// holds keeps the higher of the two values and a day it lacks gets the source's row. Each
// statement commits by itself (the target runs in autocommit), so a raised counter stays
// raised whatever happens to other writes. A row that can be neither written nor found (its
// number not digits, a failing statement) writes the counter's failure line and stops the copy
// there: the rows before it stay copied. Errors of the source, and of the target that end its
// connection, leave as db::Error.
CopyResult CopyCounter(db::Connection& source, db::Connection& target, CopyDirection direction,
                       const DateRange& range, const CopyHooks& hooks);

}  // namespace kovo::admin
