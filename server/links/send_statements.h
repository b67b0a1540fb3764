#pragma once
// The row updates of the send link, by message code: a request row is marked acknowledged ('2')
// when the network acknowledges its message, and failed ('3') when its message could not be
// written. Each statement is prefix + sequence number (bare) + connector + date + "'".

#include <string>
#include <string_view>

namespace kovo::links {

struct RowStatement {
  int code;  // the 7-digit message code read as a number
  std::string_view prefix;
  std::string_view connector;  // ends in the quote that opens the date

  // The statement for a sequence number that is digits and an escaped date.
  std::string Text(std::string_view seqNo, std::string_view escapedDate) const;
  // The table it updates: the word after "UPDATE ".
  std::string_view table() const;
};

// The acknowledgement's update for `code`, or nullptr.
const RowStatement* FindAckStatement(int code);

// The write failure's update for `code`, or nullptr.
const RowStatement* FindWriteFailureStatement(int code);

// Control and reply codes whose acknowledgement is accepted without any update.
bool IsAckWithoutUpdate(int code);

}  // namespace kovo::links
