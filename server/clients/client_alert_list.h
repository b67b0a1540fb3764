#pragma once
// ClientAlertList: the client notices waiting to be sent, each a 7-character message code
// followed by a user id or by "ALL". The receive dispatcher adds entries; the client link
// sends them at the end of a batch or on its notice timer. Main thread only.

#include <string>
#include <vector>

#include "server/core/log.h"

namespace kovo::clients {

class ClientAlertList {
 public:
  explicit ClientAlertList(Log& log) : log_(log) {}

  // Logs the request and appends code + target unless that entry waits already.
  void AddClientAlert(const std::string& code, const std::string& target);

  // The waiting entries without repeats, in first-seen order; the list is empty afterwards.
  std::vector<std::string> TakeDistinct();

  bool empty() const { return entries_.empty(); }
  const std::vector<std::string>& entries() const { return entries_; }
  void Clear() { entries_.clear(); }

 private:
  Log& log_;
  std::vector<std::string> entries_;
};

}  // namespace kovo::clients
