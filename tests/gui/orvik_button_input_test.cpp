// The gradient button's input: which mouse and key actions click it, press and release state,
// and the focus frame that follows the window's focus.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "controls/orvik_button.h"
#include "tests/support/test_application.h"

namespace kovo::controls {
namespace {

// A shown, active window with an edit and two buttons; clicks of button a are counted.
class OrvikButtonInputTest : public ::testing::Test {
 protected:
  // Only button a's clicks are counted; b gives the focus somewhere to go when Tab is pressed. The
  // wait for an active window comes before the focus is set, since hasFocus only holds in the
  // active window. Focusing the edit last makes every test start with neither button focused.
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    edit_ = new QLineEdit;
    a_ = new TOrvikButton;
    b_ = new TOrvikButton;
    a_->setFixedSize(75, 25);
    b_->setFixedSize(75, 25);
    layout->addWidget(edit_);
    layout->addWidget(a_);
    layout->addWidget(b_);
    QObject::connect(a_, &TOrvikButton::OnClick, [this] { ++clicks_; });
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    edit_->setFocus();
  }

  // A point 20 pixels past a's right edge at half its height: with the fixed 75 by 25 size this is
  // (95, 12), outside the button.
  QPoint outside() const { return QPoint(a_->width() + 20, a_->height() / 2); }

  // Declared before window_, so the application exists before any widget, because members are
  // built in declaration order.
  QApplication& application_ = TestGuiApplication();
  QWidget window_;
  QLineEdit* edit_ = nullptr;
  TOrvikButton* a_ = nullptr;
  TOrvikButton* b_ = nullptr;
  int clicks_ = 0;
};

// Each case runs enabled and then disabled; a disabled button must never click, whatever the case
// expects when enabled.
TEST_F(OrvikButtonInputTest, OnlyACompletedLeftClickOrEnterClicks) {
  struct Case {
    const char* name;
    std::function<void(TOrvikButton&, QPoint outside)> act;
    int clicks;
  };
  const Case cases[] = {
      {"left press and release inside",
       [](TOrvikButton& b, QPoint) { QTest::mouseClick(&b, Qt::LeftButton); }, 1},
      {"left release outside",
       [](TOrvikButton& b, QPoint outside) {
         // The press is inside and the release is outside, so the press never completes and no
         // click is counted.
         QTest::mousePress(&b, Qt::LeftButton);
         QTest::mouseRelease(&b, Qt::LeftButton, {}, outside);
       },
       0},
      {"right click", [](TOrvikButton& b, QPoint) { QTest::mouseClick(&b, Qt::RightButton); }, 0},
      {"double click",
       [](TOrvikButton& b, QPoint) {
         // The first click counts once; the expected total of 1 shows that the double-click
         // sequence that follows adds no second click.
         QTest::mouseClick(&b, Qt::LeftButton);
         QTest::mouseDClick(&b, Qt::LeftButton);
         // A release with no press before it must neither click nor leave the button looking
         // pressed.
         QTest::mouseRelease(&b, Qt::LeftButton);
       },
       1},
      {"Enter", [](TOrvikButton& b, QPoint) { QTest::keyClick(&b, Qt::Key_Return); }, 1},
      {"keypad Enter", [](TOrvikButton& b, QPoint) { QTest::keyClick(&b, Qt::Key_Enter); }, 1},
      {"Space", [](TOrvikButton& b, QPoint) { QTest::keyClick(&b, Qt::Key_Space); }, 0},
      {"a letter", [](TOrvikButton& b, QPoint) { QTest::keyClick(&b, Qt::Key_A); }, 0},
  };
  for (const Case& c : cases) {
    for (const bool enabled : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (enabled ? "" : ", disabled"));
      a_->setEnabled(enabled);
      // The focus goes back to the edit before each run, because an earlier press may have moved
      // it to a.
      edit_->setFocus();
      clicks_ = 0;
      c.act(*a_, outside());
      EXPECT_EQ(clicks_, enabled ? c.clicks : 0);
      // Every case, whether disabled, released outside, or extra release, must end with the button
      // released.
      EXPECT_TRUE(a_->Released());
    }
  }
}

// Return clicks first and then still reaches OnKeyPress; Space reaches OnKeyPress without
// clicking. The event texts are "\r" and " ", which gives the trace entries "key \r" and "key  ".
TEST_F(OrvikButtonInputTest, EnterReachesOnKeyPressAfterTheClick) {
  std::vector<std::string> trace;
  QObject::connect(a_, &TOrvikButton::OnClick, [&] { trace.push_back("click"); });
  QObject::connect(a_, &TOrvikButton::OnKeyPress, [&](QKeyEvent* event) {
    trace.push_back("key " + event->text().toStdString());
  });
  a_->setFocus();
  QTest::keyClick(a_, Qt::Key_Return);
  QTest::keyClick(a_, Qt::Key_Space);
  EXPECT_EQ(trace, (std::vector<std::string>{"click", "key \r", "key  "}));
}

// Each entry records the state as the handler sees it. "down left released" shows that OnMouseDown
// is emitted before the press is recorded, and "up left released" shows that OnMouseUp is emitted
// after it is cleared. A right press and release while left is held changes nothing, and the final
// left release still completes one click.
TEST_F(OrvikButtonInputTest, ReleasedOnlyWhileNoMouseButtonIsHeld) {
  std::vector<std::string> trace;
  QObject::connect(a_, &TOrvikButton::OnMouseDown, [&](Qt::MouseButton button, QPoint) {
    trace.push_back(std::string("down ") + (button == Qt::LeftButton ? "left" : "right") +
                    (a_->Released() ? " released" : " pressed"));
  });
  QObject::connect(a_, &TOrvikButton::OnMouseUp, [&](Qt::MouseButton button, QPoint) {
    trace.push_back(std::string("up ") + (button == Qt::LeftButton ? "left" : "right") +
                    (a_->Released() ? " released" : " pressed"));
  });
  QTest::mousePress(a_, Qt::LeftButton);
  EXPECT_FALSE(a_->Released());
  QTest::mousePress(a_, Qt::RightButton);
  QTest::mouseRelease(a_, Qt::RightButton);
  EXPECT_FALSE(a_->Released()) << "the left button is still held";
  QTest::mouseRelease(a_, Qt::LeftButton);
  EXPECT_TRUE(a_->Released());
  EXPECT_EQ(trace, (std::vector<std::string>{"down left released", "down right pressed",
                                             "up right pressed", "up left released"}));
  EXPECT_EQ(clicks_, 1);
}

TEST_F(OrvikButtonInputTest, DisablingDuringAPressEndsIt) {
  // With swapped colors and the mouse-down effect on, pressing visibly changes BeginColor, so the
  // test can see when the press ends.
  a_->setSwapColors(true);
  const QColor begin = a_->BeginColor();
  QTest::mousePress(a_, Qt::LeftButton);
  EXPECT_NE(a_->BeginColor(), begin);
  // Disabling must end the press and restore the colors. After re-enabling, the release belongs to
  // no press and gives no click.
  a_->setEnabled(false);
  EXPECT_TRUE(a_->Released());
  EXPECT_EQ(a_->BeginColor(), begin);
  a_->setEnabled(true);
  QTest::mouseRelease(a_, Qt::LeftButton);
  EXPECT_EQ(clicks_, 0);
}

// The frame belongs to the focused button only. With the edit focused, a default button shows it,
// until another button takes the focus.
TEST_F(OrvikButtonInputTest, APressTakesTheFocusAndTheFocusFrameFollowsIt) {
  EXPECT_FALSE(a_->ShowFocusFrame());
  QTest::mouseClick(a_, Qt::LeftButton);
  EXPECT_TRUE(a_->hasFocus());
  EXPECT_TRUE(a_->ShowFocusFrame());
  EXPECT_FALSE(b_->ShowFocusFrame());

  QTest::keyClick(a_, Qt::Key_Tab);
  EXPECT_TRUE(b_->hasFocus());
  EXPECT_FALSE(a_->ShowFocusFrame());
  EXPECT_TRUE(b_->ShowFocusFrame());

  // With an edit focused, a default button shows the frame; setting Default redraws at once.
  edit_->setFocus();
  EXPECT_FALSE(a_->ShowFocusFrame());
  EXPECT_FALSE(b_->ShowFocusFrame());
  b_->setDefault(true);
  EXPECT_TRUE(b_->ShowFocusFrame());
  EXPECT_FALSE(a_->ShowFocusFrame());
  a_->setFocus();
  EXPECT_FALSE(b_->ShowFocusFrame()) << "another button has the focus";
}

// Disabling the focused button must move the focus elsewhere, and Enabled() must follow
// setEnabled.
TEST_F(OrvikButtonInputTest, DisablingAFocusedButtonMovesTheFocusOn) {
  a_->setFocus();
  ASSERT_TRUE(a_->hasFocus());
  a_->setEnabled(false);
  EXPECT_FALSE(a_->hasFocus());
  EXPECT_FALSE(a_->Enabled());
}

TEST(OrvikButtonProperties, ValuesAfterCreationAndFrameSizeRange) {
  TestGuiApplication();
  TOrvikButton button;
  EXPECT_EQ(button.size(), QSize(75, 25));
  EXPECT_EQ(button.FrameSize(), 3);
  EXPECT_EQ(button.GradientStyle(), gsLeftTop);
  EXPECT_EQ(button.HTextLayout(), tlRight);
  EXPECT_EQ(button.VTextLayout(), tlBottom);
  EXPECT_EQ(button.BeginColor(), QColor(0x7D, 0x7D, 0x7D));
  EXPECT_EQ(button.EndColor(), QColor(0x4E, 0x4E, 0x4E));
  EXPECT_EQ(button.DisableColor(), QColor(0x90, 0x90, 0x90));
  EXPECT_FALSE(button.SwapColors());
  EXPECT_TRUE(button.MouseDownEffect());
  EXPECT_FALSE(button.Default());
  EXPECT_TRUE(button.Enabled());
  // Strong focus lets both Tab and a click focus the button, which the focus-frame test depends
  // on.
  EXPECT_EQ(button.focusPolicy(), Qt::StrongFocus);

  // 1 and 10 are kept, so they are the accepted bounds; 0, 11 and -5 are refused. Each refused
  // value comes while 3 is stored, so this table cannot tell a kept old value from a reset to 3.
  const std::pair<int, int> sizes[] = {{0, 3}, {11, 3}, {-5, 3}, {1, 1}, {10, 10}, {7, 7}};
  for (const auto& [given, stored] : sizes) {
    button.setFrameSize(given);
    EXPECT_EQ(button.FrameSize(), stored) << given;
  }
}

}  // namespace
}  // namespace kovo::controls
