#pragma once
// Text made fit for one line of the running log. What a peer sent reaches log lines in many
// forms (a frame, a message, a user id, a statement it wrote): every byte below 0x20, and 0x7F,
// is written as \xNN (two upper-case hex digits), so no text can end a line or write one of its
// own, and a message logged whole stays whole. Every other byte (cp949 text) is written as it
// is. The writers of the daily log pass every line through it.

#include <string>
#include <string_view>

namespace kovo {

std::string LogText(std::string_view text);

}  // namespace kovo
