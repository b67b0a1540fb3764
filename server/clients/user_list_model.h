#pragma once
// The logged-in user ids in login order, as the main window's combo box cb_UserList shows them.
// The window sets this model on the combo box and selects the combo's first item on
// selectFirstItem(), which follows every change. Main thread only.

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace kovo::clients {

class UserListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // The id as cp949 bytes (QByteArray), for commands that need the exact id back; the display
  // role holds the same id as readable text.
  static constexpr int kUserIdRole = Qt::UserRole;

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  void Append(const std::string& userId);
  // Removes the first entry equal to `userId`; nothing when there is none.
  void Remove(const std::string& userId);
  void Clear();

  const std::vector<std::string>& items() const { return items_; }

 signals:
  void selectFirstItem();

 private:
  std::vector<std::string> items_;
};

}  // namespace kovo::clients
