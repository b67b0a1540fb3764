#pragma once
// Log lines about what peers do again and again (connections refused, closed, held back): at
// most one line a minute for each key (an address, a cause), so a peer that comes back again and
// again cannot flood the log. A key's first line is written at once; what comes within its
// minute is counted, and the count goes out with the key's last line when the minute is over,
// whether or not the peer comes back (a timer looks every kCheckMs); what is counted when the
// object goes is not written. Past kMaxKeys keys within a minute (a peer with many addresses),
// the lines of further keys are counted together, into one line a minute. Time from
// kovo::clock(). Main thread only.

#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "server/core/log.h"

namespace kovo {

class ThrottledLog final : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kIntervalMs = 60000;
  static constexpr int kCheckMs = 15000;
  // Keys with a line within the minute, at most.
  static constexpr std::size_t kMaxKeys = 256;

  explicit ThrottledLog(Log& log, QObject* parent = nullptr);

  // Logs `line` unless a line of `key` was logged within the minute; then only counts it.
  void Add(const std::string& key, const std::string& line);
  // Writes the counts of the keys whose minute is over; its timer calls it.
  void WriteDue();

 private:
  struct Entry {
    qint64 loggedMs = 0;
    std::uint64_t held = 0;
    std::string line;  // the last line held back
  };
  // Writes the count of `entry` when it has one; false when it had none.
  bool WriteHeld(Entry& entry, qint64 now, const char* more);

  Log& log_;
  std::map<std::string, Entry> entries_;
  // The keys past kMaxKeys, counted together.
  Entry others_;
  // When the next minute is over; no key needs looking at before.
  qint64 nextDueMs_ = std::numeric_limits<qint64>::max();
  QTimer check_;
};

}  // namespace kovo
