/*
 * Defines the two shared flags, each starting free.
 */
#include "server/core/busy_flags.h"

namespace kovo {

BusyFlag gbDescLock;
BusyFlag gbSendLock;

}  // namespace kovo
