/*
 * Sets two process-wide POSIX settings without reporting failures; the descriptor limit stays
 * unchanged when it cannot be read or already equals the hard limit.
 */
#include "platform/process_limits.h"

#include <sys/resource.h>

#include <csignal>

namespace kovo::process {

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void RaiseDescriptorLimit() {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
}

}  // namespace kovo::process
