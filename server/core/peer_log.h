#pragma once
// The one path of what a peer chose to send into the running log: PeerLog bounds how much of
// the log the peers of one kind (the client link's connections that have not logged in, say)
// may fill. The lines a frame makes are written only when both its connection's budget and the
// kind's budget on the link hold them; otherwise none of them is written and the frame is
// counted: once a minute in one line (ThrottledLog) and, in a line of the link's own, at the
// close of its connection. A budget is in bytes of the log (a line's text as the log writes it,
// escaped by text::escapeControls, and what the log adds to it), full at the start and refilled
// by the minute. Whole messages
// that the server logs because it could not store them do not go through here: they are
// written whole, whatever a peer sent. Main thread only; time from kovo::clock().

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/core/log.h"
#include "server/core/throttled_log.h"

namespace kovo {

// Bytes of the log that may be written: `burstBytes` at first, refilled by `bytesPerMinute` up
// to the burst again (0: never refilled).
struct LogAllowance {
  std::size_t burstBytes = 0;
  std::size_t bytesPerMinute = 0;
};

class LogBudget {
 public:
  explicit LogBudget(LogAllowance allowance);
  // Whether `bytes` fit now.
  bool Holds(std::size_t bytes);
  void Spend(std::size_t bytes);

 private:
  void Refill();

  LogAllowance allowance_;
  double bytes_;
  qint64 refilledMs_;
};

class PeerLog {
 public:
  // What the log adds to a line's text: the time in front, the brackets, the line end.
  static constexpr std::size_t kLineBytes = 27;

  // What the peers of one kind may write: each connection, and all of them on the link.
  struct Bounds {
    LogAllowance connection;
    LogAllowance link;
  };

  // One connection's share of the log, and the frames it had not written.
  class Share {
   public:
    std::uint64_t held() const { return held_; }

   private:
    friend class PeerLog;
    explicit Share(LogAllowance allowance) : budget_(allowance) {}
    LogBudget budget_;
    std::uint64_t held_ = 0;
  };

  // `name` opens the line that counts the frames not written ("Client link, users").
  // `throttle` writes that line once a minute.
  PeerLog(Log& log, ThrottledLog& throttle, std::string name, Bounds bounds);

  // A full share for a new connection of this kind.
  Share NewShare() const { return Share(bounds_.connection); }
  // The connection of `share` is of this kind from now on: a full share of it, its count kept.
  void Join(Share& share) const;

  // Writes the lines of one frame when the connection's and the link's budgets hold them all;
  // otherwise counts the frame. True when written.
  bool Add(Share& share, const std::vector<std::string>& lines);
  // Counts a frame whose lines are not written for a bound of the link's own.
  void Hold(Share& share);
  // A line the link writes about a connection (its close, with its count), within the link's
  // budget; left out past it, where the count line tells what was held.
  void AddLinkLine(const std::string& line);

 private:
  Log& log_;
  ThrottledLog& throttle_;
  std::string name_;
  Bounds bounds_;
  LogBudget link_;
};

}  // namespace kovo
