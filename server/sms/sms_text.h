#pragma once
// The texts of an automatic SMS: the message a payee reads, the payee's phone number and the
// reply number. Texts are cp949; widths count bytes. Pure; safe on any thread.

#include <string>
#include <string_view>

namespace kovo::sms {

// Widths the network's SMS request gives these values.
inline constexpr int kCompanyNameBytes = 14;
inline constexpr int kPayeeNameBytes = 10;
inline constexpr int kTextBytes = 80;
inline constexpr int kPhoneNumberBytes = 12;

// `text` fitted to `width` bytes (PadSpace) and passed through TrimHangul: trimmed of blanks and
// control bytes, and a double-byte character the cut splits leaves a blank in place of its first
// byte, so the width it had is kept and no half character is sent.
std::string FitText(std::string_view text, int width);

// "[" + company (14) + "]" + payee (10) + "님" + bank name + case text, the whole fitted to 80
// bytes; each part in parentheses and the whole fitted by FitText.
std::string AutoSmsText(std::string_view companyName, std::string_view payeeName,
                        std::string_view bankName, std::string_view caseText);

// The three stored phone parts, each zero-filled on the left to 4 bytes (a longer part keeps its
// first 4), joined: "010", "1234", "5678" give "001012345678". Empty when every part is empty
// (or blank): there is no number to text.
std::string PayeePhoneNumber(std::string_view part1, std::string_view part2,
                             std::string_view part3);

// The reply-number option without its "-", zero-filled on the left to 12 bytes (a longer value
// keeps its first 12): "010-1234-5678" gives "001012345678".
std::string ReplyNumber(std::string_view option);

}  // namespace kovo::sms
