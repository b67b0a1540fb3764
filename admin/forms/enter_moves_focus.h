#pragma once
// Enter (either key) in a watched control moves the focus on and is swallowed: to the next
// control in tab order, or to a control named for it.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>

namespace kovo::admin {

class EnterMovesFocus : public QObject {
 public:
  explicit EnterMovesFocus(QObject* parent = nullptr) : QObject(parent) {}

  // Enter in `control` moves to the next control in tab order.
  void watch(QWidget* control);
  // Enter in `control` moves to `target`.
  void watch(QWidget* control, QWidget* target);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::map<QObject*, QPointer<QWidget>> targets_;
};

}  // namespace kovo::admin
