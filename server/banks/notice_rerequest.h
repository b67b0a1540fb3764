#pragma once
// The message that asks the network again for one notice of a bank (0200640 deposit, 0200970
// virtual-account deposit, 0200650 held bill, 0400640 transfer failure).

#include <QDateTime>
#include <string_view>

#include "server/banks/bank_record.h"
#include "server/protocol/message.h"

namespace kovo::banks {

// What tells the re-requests apart: their source, carried back by the answer in the last byte
// of the common area.
inline constexpr char kReRequestByClient = 'U';     // a row a client wrote into an order table
inline constexpr char kReRequestOfPrevDay = 'B';    // the previous business day's walk
inline constexpr char kReRequestOfMissingNo = 'C';  // a gap found when a notice arrived

// Notice numbers fill six digits: no re-request asks beyond this one.
inline constexpr int kMaxNoticeNumber = 999999;

// Every notice body, and the body of every re-request of one, begins with the notice date and
// the notice number (the bank's running number of the kind for the day).
inline constexpr protocol::MessageField kNoticeDate{"", 120, 8, protocol::FieldKind::kText};
inline constexpr protocol::MessageField kNoticeNumber{"", 128, 6, protocol::FieldKind::kNumber};

struct NoticeReRequest {
  std::string_view service;  // "QX2" or "VAS"
  std::string_view sendId;   // the company's sender id
  const TConfig& bank;       // receiver, firm and bank code
  int code;                  // 200640, 200970, 200650 or 400640
  int seqNo;                 // a message number of today
  QDateTime moment;          // date and time of the header
  char kind;                 // kReRequestOfPrevDay or kReRequestOfMissingNo
  std::string_view noticeDate;
  int noticeNumber;  // 1 to kMaxNoticeNumber
};

// The request: send flag '1', blank response code, the common area blank but for the kind,
// and a body of the notice date (8), the number (6, zero-filled) and blanks.
protocol::Message BuildNoticeReRequest(const NoticeReRequest& request);

}  // namespace kovo::banks
