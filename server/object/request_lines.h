#pragma once
// The request lines of one object-service connection, cut from whatever pieces the connection
// delivers: each line ends in LF, and a CR before the LF is not part of it. Pure; the session
// feeds it what it reads and answers the lines it gives.

#include <QByteArray>
#include <optional>

namespace kovo::object {

class RequestLines {
 public:
  // A line may hold at most `maxLineBytes` before its LF (a CR counted); room kept between lines
  // beyond `keptBufferBytes` is given back.
  RequestLines(qsizetype maxLineBytes, qsizetype keptBufferBytes)
      : maxLineBytes_(maxLineBytes), keptBufferBytes_(keptBufferBytes) {}

  void Append(const QByteArray& bytes) { buffer_.append(bytes); }
  // The limit for the lines not given yet.
  void SetMaxLineBytes(qsizetype maxLineBytes) { maxLineBytes_ = maxLineBytes; }
  // Forgets everything held.
  void Clear() { *this = RequestLines(maxLineBytes_, keptBufferBytes_); }

  // The next complete line, or nothing when none is complete or the next one is too long.
  std::optional<QByteArray> NextLine();
  // Whether NextLine found a line, complete or still coming, past the limit: the connection is
  // to be closed. The lines before it were given; none after it are.
  bool overlong() const { return overlong_; }
  // Drops the lines given and, once a large line is answered, gives its room back rather than
  // keep it for the connection's life. Call after taking the lines of a read.
  void Compact();

  // Bytes held: the lines not given yet and a line still coming.
  qsizetype size() const { return buffer_.size() - start_; }

 private:
  qsizetype maxLineBytes_;
  qsizetype keptBufferBytes_;
  QByteArray buffer_;
  qsizetype start_ = 0;    // where the next line begins
  qsizetype scanned_ = 0;  // bytes of buffer_ known to hold no line feed
  bool overlong_ = false;
};

}  // namespace kovo::object
