/*
 * Keeps waiting client notices as code+target strings: adding skips an entry that is already
 * waiting, and taking returns each distinct entry once, in first-seen order, and empties the list.
 */
#include "server/clients/client_alert_list.h"

#include <algorithm>

#include "server/clients/client_frames.h"

namespace kovo::clients {

void ClientAlertList::AddClientAlert(const std::string& code, const std::string& target) {
  log_.AddLog("Client Alert Message ADD : [" + code + "-" + target + "]");
  const bool waiting = std::any_of(entries_.begin(), entries_.end(), [&](const std::string& e) {
    // Copy is 1-based: characters 1-7 are the code and the rest is the target.
    return Copy(e, 1, kNoticeCodeWidth) == code &&
           Copy(e, kNoticeCodeWidth + 1, e.size()) == target;
  });
  if (!waiting) entries_.push_back(code + target);
}

std::vector<std::string> ClientAlertList::TakeDistinct() {
  std::vector<std::string> taken;
  for (const std::string& entry : entries_) {
    if (std::find(taken.begin(), taken.end(), entry) == taken.end()) taken.push_back(entry);
  }
  entries_.clear();
  return taken;
}

}  // namespace kovo::clients
