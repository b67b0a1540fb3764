#pragma once
// The connected-user box cb_UserList: the ids the client link lists, in login order. The window
// mirrors the link's list into this model on every change and then selects the box's first
// item. Main thread only.

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace kovo::window {

class UserListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // The id as cp949 bytes (QByteArray), for commands that need the exact id back; the display
  // role holds the same id as readable text.
  static constexpr int kUserIdRole = Qt::UserRole;

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Shows exactly these ids.
  void SetUsers(const std::vector<std::string>& userIds);
  const std::vector<std::string>& items() const { return items_; }

 private:
  std::vector<std::string> items_;
};

}  // namespace kovo::window
