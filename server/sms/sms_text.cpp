/*
 * Builds the cp949 texts of an automatic SMS to fixed byte widths with the protocol field
 * routines: blank-padding and trimming that never leaves half a double-byte character, and left
 * zero-filling of phone numbers. Each function depends only on its arguments.
 */
#include "server/sms/sms_text.h"

#include "platform/text.h"
#include "server/handlers/answer_update.h"
#include "server/protocol/field_routines.h"

namespace kovo::sms {

std::string FitText(std::string_view text, int width) {
  return protocol::TrimHangul(protocol::PadSpace(text, width, true));
}

std::string AutoSmsText(std::string_view companyName, std::string_view payeeName,
                        std::string_view bankName, std::string_view caseText) {
  // Company and payee are fitted first; bank name and case text are not, so a long whole loses the
  // end of its case text at 80 bytes.
  const std::string whole = "[" + FitText(companyName, kCompanyNameBytes) + "]" +
                            FitText(payeeName, kPayeeNameBytes) + "님"_cp949 +
                            std::string(bankName) + std::string(caseText);
  return FitText(whole, kTextBytes);
}

std::string PayeePhoneNumber(std::string_view part1, std::string_view part2,
                             std::string_view part3) {
  // Parts holding only blanks count as empty here; once any part has text, all three are
  // zero-filled.
  if (handlers::TrimBlanks(part1).empty() && handlers::TrimBlanks(part2).empty() &&
      handlers::TrimBlanks(part3).empty()) {
    return {};
  }
  return protocol::PadZero(part1, 4, false) + protocol::PadZero(part2, 4, false) +
         protocol::PadZero(part3, 4, false);
}

std::string ReplyNumber(std::string_view option) {
  // Every "-" is removed before the fill.
  return protocol::PadZero(protocol::DelChar(option, '-'), kPhoneNumberBytes, false);
}

}  // namespace kovo::sms
