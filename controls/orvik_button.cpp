/*
 * Renders the whole button into the off-screen image Buffer_ on each paint event, then copies it
 * to the screen. Mouse events switch it between released and pressed through press and
 * showReleased and emit OnMouseDown and OnMouseUp. A left press followed by a left release inside
 * the button emits OnClick through Click, and so does Enter. FocusChanged, driven by application
 * focus changes and by setDefault, decides which button shows the dotted focus frame.
 */
#include "controls/orvik_button.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStringList>
#include <cmath>
#include <utility>

#include "controls/bgr_color.h"
#include "controls/gradient.h"

namespace kovo::controls {
namespace {

// The caption's lines: a line break is CR LF, CR or LF; a break at the very end starts no line.
QStringList captionLines(const QString& caption) {
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    const QChar c = caption[i];
    if (c == u'\r' || c == u'\n') {
      // CR LF counts as one break: "A\r\nB\n" gives A and B, while "A\n\nB" keeps the empty middle
      // line.
      if (c == u'\r' && i + 1 < caption.size() && caption[i + 1] == u'\n') ++i;
      lines.append(std::exchange(line, QString()));
    } else {
      line.append(c);
    }
  }
  if (!line.isEmpty()) lines.append(line);
  return lines;
}

// `width` nested one-pixel rectangles from the edge of (0, 0, w, h) inward: top and left lines
// in `top`, bottom and right lines (drawn last, so they own the corners they share) in `bottom`.
void drawBevel(QPainter& canvas, int w, int h, int width, const QColor& top, const QColor& bottom) {
  for (int k = 0; k < width; ++k) {
    const int right = w - 1 - k, low = h - 1 - k;
    // Stops once a ring would turn inside out: with w = 4, rings 0 and 1 are drawn and ring 2 is
    // not (right 1 < 2).
    if (right < k || low < k) return;
    canvas.fillRect(QRect(QPoint(k, k), QPoint(right, k)), top);
    canvas.fillRect(QRect(QPoint(k, k), QPoint(k, low)), top);
    canvas.fillRect(QRect(QPoint(k, low), QPoint(right, low)), bottom);
    canvas.fillRect(QRect(QPoint(right, k), QPoint(right, low)), bottom);
  }
}

void drawBorder(QPainter& canvas, int w, int h, const QColor& color) {
  drawBevel(canvas, w, h, 1, color, color);
}

// Inverts every other pixel of the outline of `frame`, as a dotted focus rectangle does.
void invertDotted(QImage& image, const QRect& frame) {
  const auto invert = [&](int x, int y) {
    if ((x + y) % 2 != 0) return;
    // The XOR flips the three colour bytes and leaves the top byte alone. Only pixels with even x
    // + y change, so the dots stay in step where the sides meet.
    image.setPixel(x, y, image.pixel(x, y) ^ 0x00FFFFFFu);
  };
  for (int x = frame.left(); x <= frame.right(); ++x) {
    invert(x, frame.top());
    // A one-row or one-column frame skips its second side, which would otherwise invert the same
    // pixels back.
    if (frame.bottom() != frame.top()) invert(x, frame.bottom());
  }
  for (int y = frame.top() + 1; y < frame.bottom(); ++y) {
    invert(frame.left(), y);
    if (frame.right() != frame.left()) invert(frame.right(), y);
  }
}

QFont defaultFont() {
  QFont font;
  // Gulim where it is installed; otherwise a face that holds Hangul.
  font.setFamilies({QStringLiteral("Gulim"), QStringLiteral("NanumGothic"),
                    QStringLiteral("Noto Sans CJK KR"), QStringLiteral("UnDotum")});
  font.setPointSize(10);
  return font;
}

}  // namespace

TOrvikButton::TOrvikButton(QWidget* Owner)
    : QWidget(Owner),
      BorderColor_(BgrColor(0x000000)),
      BtnHiliteClr_(BgrColor(0x7D7D7D)),
      BtnShadowClr_(QApplication::palette().color(QPalette::Active, QPalette::Dark)),
      BeginColor_(BgrColor(0x7D7D7D)),
      EndColor_(BgrColor(0x4E4E4E)),
      DisableColor_(BgrColor(0x909090)) {
  // Everything is drawn into Buffer; the background is never erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  resize(75, 25);
  setFont(defaultFont());
  QPalette colors = palette();
  colors.setColor(QPalette::ButtonText, Qt::white);
  setPalette(colors);
  CaptionColor_ = palette().color(QPalette::Active, QPalette::ButtonText);
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    connect(application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      // Focus moves in other windows are ignored. With this as the context, the connection ends
      // when the button is destroyed.
      if (now != nullptr && now->window() == window()) FocusChanged(now);
    });
  }
}

TOrvikButton::~TOrvikButton() = default;

void TOrvikButton::setDefault(bool value) {
  Default_ = value;
  // The window announces its focused control again, so every button redraws its focus frame.
  QWidget* form = window();
  const QWidget* focused = form->focusWidget();
  for (TOrvikButton* button : form->findChildren<TOrvikButton*>()) button->FocusChanged(focused);
  // findChildren never lists the window itself, so a button that is its own window is told
  // separately.
  if (form == this) FocusChanged(focused);
}

void TOrvikButton::setFrameSize(int value) {
  // Sizes outside 1 to 10 become 3, so both 0 and 11 give 3.
  FrameSize_ = (value > 10 || value < 1) ? 3 : value;
  update();
}

void TOrvikButton::Click() {
  // ClicksDisabled_ is set only while takeFocusForPress moves the focus, so a click reached during
  // that move emits nothing.
  if (ClicksDisabled_) return;
  emit OnClick();
}

void TOrvikButton::paintEvent(QPaintEvent*) {
  Paint();
  if (Buffer_.isNull()) return;
  QPainter screen(this);
  screen.drawImage(0, 0, Buffer_);
}

void TOrvikButton::Paint() {
  const int W = width(), H = height();
  if (W <= 0 || H <= 0) {
    Buffer_ = QImage();
    return;
  }
  if (Buffer_.size() != QSize(W, H)) Buffer_ = QImage(W, H, QImage::Format_RGB32);
  {
    QPainter canvas(&Buffer_);
    canvas.setFont(font());
    const bool enabled = Enabled();
    const QRect all(0, 0, W, H);
    // The style enum's values 0 to 8 map onto DrawGradient's styles 1 to 9 through the + 1 below,
    // so gsVertical (1) is drawn as style 2, vertical. A disabled button shows DisableColor_ flat
    // instead.
    switch (GradientStyle_) {
      case gsImage:
        break;
      case gsElliptic:
        if (enabled) {
          DrawEllipticGradient(canvas, W, H, BeginColor_, EndColor_);
        } else {
          canvas.fillRect(all, DisableColor_);
        }
        break;
      case gsNone:
      case gsTextOnly:
        canvas.fillRect(all, enabled ? BeginColor_ : DisableColor_);
        break;
      default:
        if (enabled) {
          DrawGradientFrame(canvas, GradientStyle_ + 1, 0, 0, W, H, BeginColor_, EndColor_);
        } else {
          canvas.fillRect(all, DisableColor_);
        }
        break;
    }

    if (GradientStyle_ == gsImage) {
      canvas.fillRect(all, palette().color(QPalette::Active, QPalette::Button));
      if (Released_) {
        drawBevel(canvas, W, H, 2, BtnHiliteClr_, BtnShadowClr_);
      } else {
        drawBevel(canvas, W, H, 2, BtnShadowClr_, BtnHiliteClr_);
      }
      drawBorder(canvas, W, H, Qt::black);
      // Integer halves truncated toward zero, so a larger image is centred and clipped.
      canvas.drawImage((W - Image_.width()) / 2, (H - Image_.height()) / 2, Image_);
    } else if (GradientStyle_ == gsTextOnly) {
      DrawCaption(canvas, Released_ ? 0 : 1);
    } else {
      // offset is how far the caption moves from its anchor edge. It is 1 when the button is shown
      // released and 2 when shown pressed with MouseDownEffect_ set, which also swaps the bevel
      // colours so the button looks sunken.
      int offset = 1;
      if (Released_ || !MouseDownEffect_) {
        drawBevel(canvas, W, H, FrameSize_, BtnHiliteClr_, BtnShadowClr_);
      } else {
        offset = 2;
        drawBevel(canvas, W, H, FrameSize_, BtnShadowClr_, BtnHiliteClr_);
      }
      drawBorder(canvas, W, H, BorderColor_);
      DrawCaption(canvas, offset);
    }
  }
  // The painter's block has already ended, so the focus frame is inverted directly in the finished
  // buffer.
  if (ShowFocusFrame_) DrawFocusFrame();
}

void TOrvikButton::DrawCaption(QPainter& canvas, int Offset) {
  const QStringList lines = captionLines(Caption_);
  if (lines.isEmpty()) return;
  canvas.setPen(CaptionColor_);
  const QFontMetrics metrics(font(), &Buffer_);
  const int Bw = Buffer_.width(), Bh = Buffer_.height();
  const int N = static_cast<int>(lines.size());
  // Lines sit h + 1 pixels apart, and y is each line's top, made a baseline by adding the ascent.
  // With Bh = 25, h = 15, one line and Offset 1, tlBottom gives y = 25 - 17 - 7 - 1 = 0 and
  // tlMiddle gives (25 - 15) / 2 + 1 = 6.
  const int h = metrics.height();
  for (int i = 0; i < N; ++i) {
    const int t = metrics.horizontalAdvance(lines[i]);
    int y = 0;
    switch (VTextLayout_) {
      case tlTop:
        y = 7 + Offset + (h + 1) * i;
        break;
      case tlMiddle:
        y = (Bh - ((h + 1) * N - 1)) / 2 + Offset + (h + 1) * i;
        break;
      case tlBottom:
        y = Bh - ((h + 1) * N + 1) - 7 - Offset + (h + 1) * i;
        break;
    }
    int x = 0;
    switch (HTextLayout_) {
      case tlLeft:
        x = 7 + Offset;
        break;
      case tlCenter:
        x = (Bw - t) / 2 + Offset;
        break;
      case tlRight:
        x = Bw - t - 7 - Offset;
        break;
    }
    canvas.drawText(x, y + metrics.ascent(), lines[i]);
  }
}

void TOrvikButton::DrawFocusFrame() {
  const bool plain = GradientStyle_ == gsImage || GradientStyle_ == gsTextOnly;
  // The frame sits d pixels in: FrameSize_ 1 gives lround(1.6) = 2, and FrameSize_ 3 gives
  // lround(4.8) = 5. On a 75 by 25 buffer with d = 2 it runs from (2, 2) to (72, 22).
  const int d = plain ? 2 : static_cast<int>(std::lround(FrameSize_ * 1.6));
  const QRect frame(QPoint(d, d), QPoint(Buffer_.width() - d - 1, Buffer_.height() - d - 1));
  if (frame.isEmpty()) return;
  invertDotted(Buffer_, frame);
}

void TOrvikButton::FocusChanged(const QWidget* focused) {
  ShowFocusFrame_ =
      qobject_cast<const TOrvikButton*>(focused) != nullptr ? focused == this : Default_;
  update();
}

bool TOrvikButton::takeFocusForPress(Qt::MouseButton button) {
  // Other mouse buttons, such as the middle one, neither take the focus nor stop the press.
  if (button != Qt::LeftButton && button != Qt::RightButton) return true;
  // The window's focus control, not the application's: a press in a window that is still
  // being activated counts as focused.
  if (window()->focusWidget() == this) return true;
  ClicksDisabled_ = true;
  setFocus(Qt::MouseFocusReason);
  ClicksDisabled_ = false;
  // The press goes on only if the window's focus actually ended up on this button; otherwise it is
  // dropped here.
  return window()->focusWidget() == this;
}

void TOrvikButton::mousePressEvent(QMouseEvent* event) {
  if (!takeFocusForPress(event->button())) return;
  // Only the left button arms a click; right and middle presses still press the button.
  if (event->button() == Qt::LeftButton) clickArmed_ = true;
  press(event);
}

// The second press of a double click: pressed as any press, but its release clicks no more.
void TOrvikButton::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!takeFocusForPress(event->button())) return;
  // Disarming here means the second release of a double click emits no OnClick, so a double click
  // gives one click.
  if (event->button() == Qt::LeftButton) clickArmed_ = false;
  press(event);
}

void TOrvikButton::press(QMouseEvent* event) {
  emit OnMouseDown(event->button(), event->position().toPoint());
  // Only the first of several held buttons swaps the colours, and colorsSwapped_ records it so
  // showReleased swaps them back exactly once.
  if (Released_) {
    Released_ = false;
    if (SwapColors_) {
      exchangeColors();
      colorsSwapped_ = true;
    }
  }
  update();
}

void TOrvikButton::mouseReleaseEvent(QMouseEvent* event) {
  // Released once no mouse button is held any more.
  const bool last = event->buttons() == Qt::NoButton;
  // Released_ is set before OnMouseUp so its handlers already see the button released.
  // showReleased then restores the colours and redraws.
  if (last) Released_ = true;
  emit OnMouseUp(event->button(), event->position().toPoint());
  if (last) showReleased();
  // A click needs an armed left press and a left release inside the button, so moving out before
  // releasing cancels it.
  const bool click = clickArmed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) clickArmed_ = false;
  if (click) Click();
}

void TOrvikButton::showReleased() {
  Released_ = true;
  if (colorsSwapped_) {
    exchangeColors();
    colorsSwapped_ = false;
  }
  update();
}

void TOrvikButton::exchangeColors() { std::swap(BeginColor_, EndColor_); }

void TOrvikButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter) Click();
  // The event is ignored before OnKeyPress so that a handler can accept it. Enter is accepted
  // whatever the handler does, and any other key nobody accepted goes to QWidget's own handling.
  event->ignore();
  emit OnKeyPress(event);
  if (enter) {
    event->accept();
  } else if (!event->isAccepted()) {
    QWidget::keyPressEvent(event);
  }
}

void TOrvikButton::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
      CaptionColor_ = palette().color(QPalette::Active, QPalette::ButtonText);
      update();
      break;
    case QEvent::EnabledChange:
      // A press cut short by the disabling never gets its release.
      if (!isEnabled()) {
        // A button disabled mid-press is disarmed and shown released, which swaps back any swapped
        // colours.
        clickArmed_ = false;
        if (!Released_) showReleased();
      }
      update();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

}  // namespace kovo::controls
