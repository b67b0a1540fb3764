#pragma once
// The layouts of the request messages built from table rows: header and body, field by field,
// with the row columns (or "#" values) that feed them. Offsets count from the first byte of the
// 300-byte message.

#include <algorithm>
#include <array>
#include <cstddef>

#include "server/builders/builder_definition.h"
#include "server/protocol/message_field.h"

namespace kovo::builders {

// Fields of several arrays as one array, in order.
template <std::size_t... N>
constexpr auto JoinFields(const std::array<protocol::MessageField, N>&... parts) {
  std::array<protocol::MessageField, (N + ...)> all{};
  std::size_t next = 0;
  ((std::copy(parts.begin(), parts.end(), all.begin() + next), next += N), ...);
  return all;
}

namespace layout {

using protocol::FieldKind;
using protocol::MessageField;

// Header bytes 0-57, the same in every request built from a row.
inline constexpr std::array<MessageField, 8> kHeaderFront = {{
    {"", 0, 12, FieldKind::kFixed},
    {"Service", 12, 3, FieldKind::kText},
    {"", 15, 1, FieldKind::kFixed, "1"},  // request
    {"Sendid", 16, 10, FieldKind::kText},
    {"Recvid", 26, 10, FieldKind::kText},
    {"", 36, 12, FieldKind::kFixed},
    {"Firmid", 48, 8, FieldKind::kText},
    {"Bankid", 56, 2, FieldKind::kText},
}};
inline constexpr MessageField kSeqNo{"SeqNo", 65, 6, FieldKind::kNumber};
inline constexpr MessageField kBuildDate{builders::kBuildDate, 71, 8, FieldKind::kText};
inline constexpr MessageField kBuildTime{builders::kBuildTime, 79, 6, FieldKind::kText};
inline constexpr MessageField kNoResponseCode{"", 85, 4, FieldKind::kFixed};
inline constexpr MessageField kRowCommonArea{"common_dummy", 89, 31, FieldKind::kText};
inline constexpr MessageField kBlankCommonArea{"", 89, 31, FieldKind::kFixed};

// Values of the general-transfer rules (giche_rules.h).
inline constexpr std::string_view kFirstAccount = "#FirstAccount";
inline constexpr std::string_view kSecondAccount = "#SecondAccount";
inline constexpr std::string_view kGicheName = "#GicheName";

// General transfers 0100100 / 0101100 from GICHE. The row's own send date and time go out as
// stored. The name field takes the 16 bytes the name rule chose.
inline constexpr auto kGiche =
    JoinFields(kHeaderFront,
               std::array<MessageField, 6>{{
                   {"Up_GubunCode", 58, 7, FieldKind::kTextRight},
                   kSeqNo,
                   {"SendDate", 71, 8, FieldKind::kRaw},
                   {"SendTime", 79, 6, FieldKind::kRaw},
                   kNoResponseCode,
                   kRowCommonArea,
               }},
               std::array<MessageField, 16>{{
                   {kFirstAccount, 120, 15, FieldKind::kText},
                   {"Passwd", 135, 8, FieldKind::kText},
                   {"boki", 143, 6, FieldKind::kText},
                   {"Gubun", 149, 2, FieldKind::kText},
                   {"Price", 151, 13, FieldKind::kNumber},
                   {"", 164, 14, FieldKind::kFixed},  // the answer's sign and balance
                   {"Trans_BankID", 178, 2, FieldKind::kText},
                   {kSecondAccount, 180, 15, FieldKind::kText},
                   {"Fee", 195, 9, FieldKind::kText},
                   {"CMSCode", 204, 16, FieldKind::kText},
                   {kGicheName, 220, 16, FieldKind::kRaw},
                   {"taprocno", 236, 6, FieldKind::kText},
                   {"taerrfee", 242, 5, FieldKind::kText},
                   {"taerrprice", 247, 8, FieldKind::kText},
                   {"TAERRMONEY", 255, 9, FieldKind::kText},
                   {"DUMMY", 264, 36, FieldKind::kText},
               }});

// Header of the liquor-tax transfers: built now, common area blank.
inline constexpr std::array<MessageField, 6> kLiquorTaxHeaderBack = {{
    {"Up_GubunCode", 58, 7, FieldKind::kText},
    kSeqNo,
    kBuildDate,
    kBuildTime,
    kNoResponseCode,
    kBlankCommonArea,
}};

// Liquor-tax body; the two variants differ in the accounts and the name.
constexpr std::array<MessageField, 17> LiquorTaxBody(std::string_view firstAccount,
                                                     std::string_view secondAccount,
                                                     std::string_view name) {
  return {{
      {firstAccount, 120, 15, FieldKind::kText},
      {"Passwd", 135, 8, FieldKind::kText},
      {"boki", 143, 6, FieldKind::kText},
      {"Gubun", 149, 2, FieldKind::kText},
      {"Price", 151, 13, FieldKind::kNumber},
      {"", 164, 14, FieldKind::kFixed},
      {"Trans_BankID", 178, 2, FieldKind::kText},
      {secondAccount, 180, 15, FieldKind::kText},
      {"Fee", 195, 9, FieldKind::kText},
      {"CMSCode", 204, 16, FieldKind::kText},
      {name, 220, 16, FieldKind::kText},
      {"", 236, 12, FieldKind::kFixed},
      {"juminno", 248, 13, FieldKind::kText},
      {"JuFlag", 261, 1, FieldKind::kRaw},
      {"JuMoney", 262, 13, FieldKind::kNumber},
      {"nonJuMoney", 275, 13, FieldKind::kNumber},
      {"Dummy", 288, 12, FieldKind::kText},
  }};
}

// Liquor-tax collection 0102100 from CMSJICHE102: the row's own name.
inline constexpr auto kJuruSunab =
    JoinFields(kHeaderFront, kLiquorTaxHeaderBack, LiquorTaxBody("bankno", "MoBANKNO", "Name"));

// Liquor-tax payment 0103100 from CMSJICHE103: the company name, without shift codes.
inline constexpr auto kJuruIche = JoinFields(kHeaderFront, kLiquorTaxHeaderBack,
                                             LiquorTaxBody("mobankno", "BankNo", kCompanyName));

// Virtual-account totals 0300400 from VAS_TRSUM.
inline constexpr auto kVasTrsum = JoinFields(kHeaderFront,
                                             std::array<MessageField, 6>{{
                                                 {"Up_GubunCode", 58, 7, FieldKind::kTextRight},
                                                 kSeqNo,
                                                 kBuildDate,
                                                 kBuildTime,
                                                 kNoResponseCode,
                                                 kRowCommonArea,
                                             }},
                                             std::array<MessageField, 13>{{
                                                 {"transdate", 120, 8, FieldKind::kText},
                                                 {"gikwancode", 128, 8, FieldKind::kText},
                                                 {"ibgum_tot_gun", 136, 7, FieldKind::kNumber},
                                                 {"ibgum_tot_money", 143, 13, FieldKind::kNumber},
                                                 {"ibgum_cnl_gun", 156, 7, FieldKind::kNumber},
                                                 {"ibgum_cnl_money", 163, 13, FieldKind::kNumber},
                                                 {"chul_tot_gun", 176, 7, FieldKind::kNumber},
                                                 {"chul_tot_money", 183, 13, FieldKind::kNumber},
                                                 {"chul_cnl_gun", 196, 7, FieldKind::kNumber},
                                                 {"chul_cnl_money", 203, 13, FieldKind::kNumber},
                                                 {"fee_gun", 216, 7, FieldKind::kNumber},
                                                 {"fee_money", 223, 13, FieldKind::kNumber},
                                                 {"dummy", 236, 64, FieldKind::kText},
                                             }});

// Header bytes 58-88 of the enquiry, SMS and re-request messages: the code field, then the
// number, built now, no response code.
constexpr std::array<MessageField, 5> BuiltHeaderBack(MessageField code) {
  return {{code, kSeqNo, kBuildDate, kBuildTime, kNoResponseCode}};
}
// The code field holding a fixed code.
constexpr MessageField FixedCode(std::string_view code) {
  return {"", 58, 7, FieldKind::kFixed, code};
}
inline constexpr MessageField kRowCode{"Up_GubunCode", 58, 7, FieldKind::kText};

// Common areas. Re-requests of missing notices mark their last byte "U".
inline constexpr std::array<MessageField, 1> kBlankCommon = {kBlankCommonArea};
inline constexpr std::array<MessageField, 1> kRowCommon = {kRowCommonArea};
inline constexpr std::array<MessageField, 2> kRowCommonMarkedU = {{
    {"common_dummy", 89, 30, FieldKind::kText},
    {"", 119, 1, FieldKind::kFixed, "U"},
}};
inline constexpr std::array<MessageField, 2> kBlankCommonMarkedU = {{
    {"", 89, 30, FieldKind::kFixed},
    {"", 119, 1, FieldKind::kFixed, "U"},
}};

// Transfer-result enquiries: the send date and number of the transfer asked about.
inline constexpr std::array<MessageField, 3> kIcheResultBody = {{
    {"Iche_SendDate", 120, 8, FieldKind::kText},
    {"Org_SeqNo", 128, 6, FieldKind::kNumber},
    {"", 134, 166, FieldKind::kFixed},
}};
// 0600100 from ICHERESULT always goes out with its own code.
inline constexpr auto kIcheResult =
    JoinFields(kHeaderFront, BuiltHeaderBack(FixedCode("0600100")), kBlankCommon, kIcheResultBody);
// 0601100 / 0602100 from ICHERESULT_102 / ICHERESULT_103 go out with the row's code.
inline constexpr auto kLiquorIcheResult =
    JoinFields(kHeaderFront, BuiltHeaderBack(kRowCode), kBlankCommon, kIcheResultBody);

// One account and blanks: the balance enquiry 0600300 and the transaction totals 0700100.
constexpr std::array<MessageField, 2> AccountBody(std::string_view account) {
  return {{{account, 120, 15, FieldKind::kText}, {"", 135, 165, FieldKind::kFixed}}};
}
inline constexpr auto kAmtSearch = JoinFields(kHeaderFront, BuiltHeaderBack(FixedCode("0600300")),
                                              kRowCommon, AccountBody("BankNo"));
inline constexpr auto kTrsum = JoinFields(kHeaderFront, BuiltHeaderBack(FixedCode("0700100")),
                                          kRowCommon, AccountBody("MoBankNo"));

// Other-bank account-holder name enquiry 0600600.
inline constexpr auto kTaNameSearch =
    JoinFields(kHeaderFront, BuiltHeaderBack(FixedCode("0600600")), kRowCommon,
               std::array<MessageField, 11>{{
                   {"MoBankNo", 120, 15, FieldKind::kText},
                   {"MoPasswd", 135, 8, FieldKind::kText},
                   {"MoBoki", 143, 6, FieldKind::kText},
                   {"", 149, 2, FieldKind::kFixed},
                   {"", 151, 13, FieldKind::kFixed, "0000000000001"},
                   {"", 164, 14, FieldKind::kFixed},
                   {"Trans_BankId", 178, 2, FieldKind::kText},
                   {"BankNo", 180, 15, FieldKind::kText},
                   {"", 195, 47, FieldKind::kFixed},
                   {"RrNoCheck", 242, 13, FieldKind::kText},
                   {"", 255, 45, FieldKind::kFixed},
               }});

// SMS send request 0900900. The name and the text are cut between characters: a phone shows a
// half character as garbage.
inline constexpr auto kSmsTrans =
    JoinFields(kHeaderFront, BuiltHeaderBack(FixedCode("0900900")), kRowCommon,
               std::array<MessageField, 7>{{
                   {"TranSeqNo", 120, 6, FieldKind::kNumber},
                   {"RecvName", 126, 16, FieldKind::kTextWhole},
                   {"RecvTelNo", 142, 15, FieldKind::kText},
                   {"SendTelNo", 157, 15, FieldKind::kText},
                   {"ReserveDate", 172, 14, FieldKind::kText},
                   {"Message", 186, 80, FieldKind::kTextWhole},
                   {"Dummy", 266, 34, FieldKind::kText},
               }});

// Notice-count enquiry 9000990.
inline constexpr auto kTCountSearch =
    JoinFields(kHeaderFront, BuiltHeaderBack(FixedCode("9000990")), kRowCommon,
               std::array<MessageField, 2>{{
                   {"SearchDate", 120, 8, FieldKind::kText},
                   {"", 128, 172, FieldKind::kFixed},
               }});

// Re-requests of a missing notice: its date and number.
constexpr std::array<MessageField, 3> MissingNoticeBody(std::string_view date,
                                                        std::string_view number) {
  return {{
      {date, 120, 8, FieldKind::kText},
      {number, 128, 6, FieldKind::kNumber},
      {"", 134, 166, FieldKind::kFixed},
  }};
}
inline constexpr auto kTaIcheOrder =
    JoinFields(kHeaderFront, BuiltHeaderBack(FixedCode("0400640")), kRowCommonMarkedU,
               MissingNoticeBody("TA_ICHE_SendDate", "BANK_SeqNo"));
inline constexpr auto kDepositOrder =
    JoinFields(kHeaderFront, BuiltHeaderBack(FixedCode("0200640")), kBlankCommonMarkedU,
               MissingNoticeBody("Deposit_SendDate", "Org_SeqNo"));
inline constexpr auto kVDepositOrder =
    JoinFields(kHeaderFront, BuiltHeaderBack(FixedCode("0200970")), kBlankCommonMarkedU,
               MissingNoticeBody("Deposit_SendDate", "Org_SeqNo"));
inline constexpr auto kDraftOrder =
    JoinFields(kHeaderFront, BuiltHeaderBack({"UP_GUBUNCODE", 58, 7, FieldKind::kText}),
               kRowCommonMarkedU, MissingNoticeBody("Draft_SendDate", "Org_SeqNo"));

}  // namespace layout
}  // namespace kovo::builders
