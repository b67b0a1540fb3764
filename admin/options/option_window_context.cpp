/*
 * Drives a timer from a minute count, stopping it first and restarting only when positive.
 */
#include "admin/options/option_window_context.h"

#include <algorithm>
#include <climits>

namespace kovo::admin {

void ApplyAutoSendTime(QTimer& timer, int minutes) {
  timer.stop();
  if (minutes > 0)
    timer.start(static_cast<int>(std::min<qint64>(qint64{minutes} * 60000, INT_MAX)));
}

}  // namespace kovo::admin
