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

}  // namespace layout
}  // namespace kovo::builders
