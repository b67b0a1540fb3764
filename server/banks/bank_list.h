#pragma once
// The trading-bank records, in the order of the bank query.

#include <cstddef>
#include <memory>
#include <ranges>
#include <string_view>
#include <vector>

#include "server/banks/bank_record.h"

namespace kovo::banks {

// Owns its records; a record keeps its address until Clear(), so the bank grid and the message
// handlers may hold pointers to it. A bank with two firm ids has two records. Main thread only.
class BankList {
 public:
  // Appends `record` and returns it in its place in the list.
  TConfig& Add(TConfig record);
  void Clear() { records_.clear(); }

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  TConfig& at(std::size_t index) { return *records_.at(index); }
  const TConfig& at(std::size_t index) const { return *records_.at(index); }

  // The first record whose BankID equals `BankID` exactly, or nullptr.
  TConfig* FindBank(std::string_view BankID);
  const TConfig* FindBank(std::string_view BankID) const;

  // Every record in order, as TConfig&.
  auto records() {
    return records_ | std::views::transform([](auto& record) -> TConfig& { return *record; });
  }
  auto records() const {
    return records_ |
           std::views::transform([](const auto& record) -> const TConfig& { return *record; });
  }

 private:
  std::vector<std::unique_ptr<TConfig>> records_;
};

}  // namespace kovo::banks
