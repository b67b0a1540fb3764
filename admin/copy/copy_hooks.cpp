#include "admin/copy/copy_hooks.h"

namespace kovo::admin {

bool EndsTransaction(const db::Error& error) {
  switch (error.number()) {
    case 0:     // this layer's own: not connected
    case 1213:  // ER_LOCK_DEADLOCK: the whole transaction was rolled back
      return true;
    default:
      return db::isConnectionLoss(error.number());
  }
}

}  // namespace kovo::admin
