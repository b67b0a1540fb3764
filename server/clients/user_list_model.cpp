/*
 * Keeps the logged-in ids as a flat Qt list model. rowCount and data read items_. Append, Remove
 * and Clear change items_ only between the begin and end calls that Qt's views need, then emit
 * selectFirstItem.
 */
#include "server/clients/user_list_model.h"

#include <algorithm>

#include "platform/text.h"

namespace kovo::clients {

int UserListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant UserListModel::data(const QModelIndex& index, int role) const {
  // An invalid index or a row outside items_ gives an empty QVariant, so data never reads past the
  // vector.
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const std::string& id = items_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::EditRole) return text::toQString(id);
  // The id's bytes go out unconverted, so a command gets back exactly what was stored.
  if (role == kUserIdRole) return QByteArray(id.data(), static_cast<qsizetype>(id.size()));
  return {};
}

void UserListModel::Append(const std::string& userId) {
  const int row = rowCount();
  // The new row's index is the old count: with three ids the new one is row 3.
  beginInsertRows(QModelIndex(), row, row);
  items_.push_back(userId);
  endInsertRows();
  emit selectFirstItem();
}

void UserListModel::Remove(const std::string& userId) {
  const auto found = std::find(items_.begin(), items_.end(), userId);
  if (found != items_.end()) {
    const int row = static_cast<int>(found - items_.begin());
    beginRemoveRows(QModelIndex(), row, row);
    items_.erase(found);
    endRemoveRows();
  }
  // Emitted even when no entry matched, so the window reselects after every call.
  emit selectFirstItem();
}

void UserListModel::Clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
  emit selectFirstItem();
}

}  // namespace kovo::clients
