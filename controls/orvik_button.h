#pragma once
// TOrvikButton: the push button of both programs' windows. Every paint draws, into the
// off-screen image Buffer and then onto the screen in one copy, a background of one of thirteen
// styles, a 3D frame of FrameSize pixels, a one-pixel border, the caption lines placed by
// HTextLayout and VTextLayout with a 7-pixel margin, and a dotted focus frame.
//
// A press (any mouse button) sinks the frame and moves the caption one pixel away from the edge
// it is anchored to, and swaps BeginColor and EndColor while held when SwapColors is on.
// OnClick fires for a left press and release both inside the button, and for Enter; Space and
// other keys do not click. A press that cannot take the focus is dropped. A disabled button is
// filled with DisableColor (gsImage excepted) and gets no mouse or key input.
//
// ShowFocusFrame follows the focus within the window: on for the button that has it, off for
// the other buttons, and equal to Default while a control of another kind has it.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include "controls/gradient_style.h"

class QPainter;

namespace kovo::controls {

class TOrvikButton : public QWidget {
  Q_OBJECT

 public:
  explicit TOrvikButton(QWidget* Owner = nullptr);
  ~TOrvikButton() override;

  QString Caption() const { return Caption_; }
  void setCaption(const QString& caption) { storeAndRepaint(Caption_, caption); }

  bool Default() const { return Default_; }
  void setDefault(bool value);
  // 1 to 10; any other value becomes 3.
  int FrameSize() const { return FrameSize_; }
  void setFrameSize(int value);
  QColor BorderColor() const { return BorderColor_; }
  void setBorderColor(const QColor& value) { storeAndRepaint(BorderColor_, value); }
  // Drawn unscaled and centred by gsImage. A null image empties it.
  const QImage& Image() const { return Image_; }
  void setImage(const QImage& value) { storeAndRepaint(Image_, value); }
  QColor BtnHiliteClr() const { return BtnHiliteClr_; }
  void setBtnHiliteClr(const QColor& value) { storeAndRepaint(BtnHiliteClr_, value); }
  QColor BtnShadowClr() const { return BtnShadowClr_; }
  void setBtnShadowClr(const QColor& value) { storeAndRepaint(BtnShadowClr_, value); }
  QColor BeginColor() const { return BeginColor_; }
  void setBeginColor(const QColor& value) { storeAndRepaint(BeginColor_, value); }
  QColor EndColor() const { return EndColor_; }
  void setEndColor(const QColor& value) { storeAndRepaint(EndColor_, value); }
  bool SwapColors() const { return SwapColors_; }
  void setSwapColors(bool value) { SwapColors_ = value; }
  bool MouseDownEffect() const { return MouseDownEffect_; }
  void setMouseDownEffect(bool value) { MouseDownEffect_ = value; }
  TGradientStyle GradientStyle() const { return GradientStyle_; }
  void setGradientStyle(TGradientStyle value) { storeAndRepaint(GradientStyle_, value); }
  THTextLayout HTextLayout() const { return HTextLayout_; }
  void setHTextLayout(THTextLayout value) { storeAndRepaint(HTextLayout_, value); }
  TVTextLayout VTextLayout() const { return VTextLayout_; }
  void setVTextLayout(TVTextLayout value) { storeAndRepaint(VTextLayout_, value); }
  QColor DisableColor() const { return DisableColor_; }
  void setDisableColor(const QColor& value) { storeAndRepaint(DisableColor_, value); }
  // The button's own flag, set with QWidget::setEnabled; a disabled parent blocks input but
  // does not change how the button is drawn.
  bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }

  // False between a mouse press and its release.
  bool Released() const { return Released_; }
  bool ShowFocusFrame() const { return ShowFocusFrame_; }

  // Fires OnClick, unless the button is taking the focus for a press at that moment.
  void Click();

  QSize sizeHint() const override { return QSize(75, 25); }

 signals:
  void OnClick();
  // Before the button shows itself pressed, and before it shows itself released.
  void OnMouseDown(Qt::MouseButton button, QPoint position);
  void OnMouseUp(Qt::MouseButton button, QPoint position);
  // After the button's own Enter handling; a handler that accepts the event keeps it from the
  // parent widgets.
  void OnKeyPress(QKeyEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  template <typename T>
  void storeAndRepaint(T& property, const T& value) {
    property = value;
    update();
  }
  // Draws the whole button into Buffer.
  void Paint();
  void DrawCaption(QPainter& canvas, int Offset);
  void DrawFocusFrame();
  // The window's newly focused control (null: none).
  void FocusChanged(const QWidget* focused);
  // Takes the focus for a press; false when it could not.
  bool takeFocusForPress(Qt::MouseButton button);
  void press(QMouseEvent* event);
  void showReleased();
  void exchangeColors();

  QString Caption_;
  bool Default_ = false;
  int FrameSize_ = 3;
  QColor BorderColor_;
  QImage Image_;
  QColor BtnHiliteClr_;
  QColor BtnShadowClr_;
  QColor BeginColor_;
  QColor EndColor_;
  bool SwapColors_ = false;
  bool MouseDownEffect_ = true;
  TGradientStyle GradientStyle_ = gsLeftTop;
  THTextLayout HTextLayout_ = tlRight;
  TVTextLayout VTextLayout_ = tlBottom;
  QColor DisableColor_;

  bool ClicksDisabled_ = false;
  bool ShowFocusFrame_ = false;
  QImage Buffer_;
  bool Released_ = true;
  QColor CaptionColor_;
  // A left press inside the button that its release may complete into a click.
  bool clickArmed_ = false;
  // BeginColor and EndColor are exchanged for the press under way.
  bool colorsSwapped_ = false;
};

}  // namespace kovo::controls
