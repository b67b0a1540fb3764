#include "admin/copy/copy_hooks.h"

namespace kovo::admin {

bool EndsTransaction(const db::Error& error) {
  switch (error.number()) {
    case 0:     // this layer's own: not connected
    case 1213:  // ER_LOCK_DEADLOCK: the whole transaction was rolled back
    case 1927:  // ER_CONNECTION_KILLED
    case 2006:  // CR_SERVER_GONE_ERROR
    case 2013:  // CR_SERVER_LOST
    case 4031:  // ER_CLIENT_INTERACTION_TIMEOUT
      return true;
    default:
      return false;
  }
}

}  // namespace kovo::admin
