/*
 * Records each text under the mutex, then forwards it outside the lock only on its first
 * occurrence; a repeat returns early.
 */
#include "server/core/once_only_log.h"

namespace kovo {

void OnceOnlyLog::AddLog(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    if (!logged_.insert(text).second) return;
  }
  log_.AddLog(text);
}

}  // namespace kovo
