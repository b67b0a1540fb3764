/*
 * Each record sits behind its own unique_ptr, so growing the vector moves no record and returned
 * references stay valid.
 */
#include "server/banks/bank_list.h"

namespace kovo::banks {

TConfig& BankList::Add(TConfig record) {
  records_.push_back(std::make_unique<TConfig>(std::move(record)));
  return *records_.back();
}

// Scans in order, so for a bank with two firm ids it finds the first record.
TConfig* BankList::FindBank(std::string_view BankID) {
  for (TConfig& record : records()) {
    if (record.BankID == BankID) return &record;
  }
  return nullptr;
}

const TConfig* BankList::FindBank(std::string_view BankID) const {
  for (const TConfig& record : records()) {
    if (record.BankID == BankID) return &record;
  }
  return nullptr;
}

}  // namespace kovo::banks
