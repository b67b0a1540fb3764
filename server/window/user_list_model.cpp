/*
 * Serves the connected-user ids as a flat Qt list model: SetUsers replaces the whole list inside a
 * model reset, and data gives each row as readable text or as the id's raw bytes.
 */
#include "server/window/user_list_model.h"

#include "platform/text.h"

namespace kovo::window {

int UserListModel::rowCount(const QModelIndex& parent) const {
  // Flat list: only the invisible root has rows, and any valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant UserListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const std::string& id = items_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::EditRole) return text::toQString(id);
  if (role == kUserIdRole) return QByteArray(id.data(), static_cast<qsizetype>(id.size()));
  return {};
}

void UserListModel::SetUsers(const std::vector<std::string>& userIds) {
  beginResetModel();
  items_ = userIds;
  endResetModel();
}

}  // namespace kovo::window
