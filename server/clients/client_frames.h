#pragma once
// The frames of the client-user link: cp949 text between STX and ETX, no length field. Pure
// routines, safe on any thread.

#include <string>
#include <string_view>

namespace kovo::clients {

inline constexpr char kStx = '\x02';
inline constexpr char kEtx = '\x03';

// Width of the user id in login and notice frames.
inline constexpr int kUserIdWidth = 10;
// Width of the message code in notice frames and client alert entries.
inline constexpr int kNoticeCodeWidth = 7;

// STX + body + ETX.
std::string Framed(std::string_view body);

// Notice to one user: STX "Q" + code + user id cut or blank-padded to 10 + ETX.
std::string NoticeFrame(std::string_view code, std::string_view userId);

// Notice for an alert entry (code followed by user id): STX "Q" + the entry cut or
// blank-padded to 17 + ETX.
std::string EntryNoticeFrame(std::string_view entry);

// `text` without control characters and blanks at either end.
std::string_view TrimBlanks(std::string_view text);

// The `count` bytes of `text` from the 1-based position `start`; shorter or empty where the
// text ends first, never an error.
std::string_view Copy(std::string_view text, std::size_t start, std::size_t count);

}  // namespace kovo::clients
