// What the gradient button draws: the gradient styles sampled at corners and centre against the
// blend they should show, the guards for empty and one-pixel sizes, the frame, the border, the
// caption's place and its shift when pressed, the disabled fill, the image and the focus frame.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "controls/gradient.h"
#include "controls/house_style.h"
#include "controls/orvik_button.h"
#include "tests/support/test_application.h"

namespace kovo::controls {
namespace {

// Each channel runs a different way, so a mixed-up channel shows.
const QColor kBegin(0x10, 0x80, 0xF0);
const QColor kEnd(0xF0, 0x20, 0x40);

std::string describe(const QColor& color) { return color.name().toStdString(); }

// True when `color` is the blend t of begin and end, each channel within tolerance × its span
// (plus one for rounding).
bool isBlend(const QColor& color, double t, double tolerance, const QColor& begin = kBegin,
             const QColor& end = kEnd) {
  const auto close = [&](int value, int from, int to) {
    const double expected = from + (to - from) * t;
    return std::abs(value - expected) <= tolerance * std::abs(to - from) + 1;
  };
  return close(color.red(), begin.red(), end.red()) &&
         close(color.green(), begin.green(), end.green()) &&
         close(color.blue(), begin.blue(), end.blue());
}

QImage render(TOrvikButton& button) {
  return button.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// The pixels where two pictures of the same size differ.
QRect difference(const QImage& a, const QImage& b) {
  QRect box;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

class OrvikButtonDrawingTest : public ::testing::Test {
 protected:
  QApplication& application_ = TestGuiApplication();
};

TEST_F(OrvikButtonDrawingTest, GradientStylesBlendFromBeginToEnd) {
  // A point is a fraction of the picture (0, 0.5 or 1 of width - 1 and height - 1) and the
  // blend expected there, 0 for the begin colour and 1 for the end colour.
  struct Sample {
    double fx, fy, t, tolerance;
  };
  struct Case {
    const char* name;
    int style;  // -2: the elliptic fill
    std::vector<Sample> samples;
  };
  const Case cases[] = {
      {"solid", 0, {{0, 0, 0, 0}, {1, 1, 0, 0}, {0.5, 0.5, 0, 0}}},
      {"horizontal", 1, {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0.5, 1, 0.01}, {0.5, 0.5, 0.5, 0.01}}},
      {"vertical", 2, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0.5, 1, 1, 0.02}, {0.5, 0.5, 0.5, 0.02}}},
      {"rectangle",
       3,
       {{0, 0, 0, 0}, {1, 1, 0, 0}, {0, 0.5, 0, 0}, {0.5, 0, 0, 0.02}, {0.5, 0.5, 1, 0.02}}},
      {"vertical centre", 4, {{0.5, 0, 0, 0.05}, {0.5, 1, 0, 0.05}, {0.5, 0.5, 1, 0.02}}},
      {"horizontal centre", 5, {{0, 0.5, 0, 0.03}, {1, 0.5, 0, 0.03}, {0.5, 0.5, 1, 0.02}}},
      {"left top",
       6,
       {{0, 0, 0, 0.03},
        {1, 1, 1, 0.03},
        {0.5, 0.5, 0.5, 0.02},
        {1, 0, 0.5, 0.02},
        {0, 1, 0.5, 0.02}}},
      {"right top",
       7,
       {{1, 0, 0, 0.03},
        {0, 1, 1, 0.03},
        {0.5, 0.5, 0.5, 0.02},
        {0, 0, 0.5, 0.02},
        {1, 1, 0.5, 0.02}}},
      {"left top and right bottom",
       8,
       {{0, 0, 0, 0.03}, {1, 1, 0, 0.03}, {0.5, 0.5, 1, 0.03}, {1, 0, 1, 0.03}, {0, 1, 1, 0.03}}},
      {"right top and left bottom",
       9,
       {{1, 0, 0, 0.03}, {0, 1, 0, 0.03}, {0.5, 0.5, 1, 0.03}, {0, 0, 1, 0.03}, {1, 1, 1, 0.03}}},
      {"out of range below counts as vertical", -1, {{0, 0, 0, 0}, {0.5, 1, 1, 0.02}}},
      {"out of range above counts as vertical", 11, {{0, 0, 0, 0}, {0.5, 1, 1, 0.02}}},
      {"elliptic", -2, {{0, 0, 0, 0.1}, {1, 1, 0, 0.1}, {0.5, 0.5, 1, 0.03}}},
  };
  // Large enough for one step per pixel, the samples hold closely; at button sizes several steps
  // share a pixel, so they hold loosely, and every pixel must still be painted.
  const QColor unpainted(Qt::white);
  for (const QSize size : {QSize(521, 301), QSize(76, 26), QSize(40, 90)}) {
    const bool large = size.width() > 500;
    for (const Case& c : cases) {
      QImage image(size, QImage::Format_RGB32);
      image.fill(unpainted);
      {
        QPainter canvas(&image);
        if (c.style == -2) {
          DrawEllipticGradient(canvas, size.width(), size.height(), kBegin, kEnd);
        } else {
          DrawGradient(canvas, c.style, 0, 0, size.width(), size.height(), kBegin, kEnd);
        }
      }
      const std::string where = std::string(c.name) + " " + std::to_string(size.width()) + "x" +
                                std::to_string(size.height());
      for (const Sample& s : c.samples) {
        const int x = static_cast<int>(s.fx * (size.width() - 1));
        const int y = static_cast<int>(s.fy * (size.height() - 1));
        const double tolerance = large ? s.tolerance : std::max(s.tolerance, 0.1);
        EXPECT_TRUE(isBlend(at(image, x, y), s.t, tolerance))
            << where << " at " << x << "," << y << ": " << describe(at(image, x, y)) << ", blend "
            << s.t;
      }
      if (c.style == -2) continue;  // the ellipses leave the corners beyond the largest one
      int gaps = 0;
      for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) gaps += at(image, x, y) == unpainted;
      }
      EXPECT_EQ(gaps, 0) << where;
    }
  }
}

TEST_F(OrvikButtonDrawingTest, StyleTenAndEmptyRectanglesDrawNothing) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QImage before = image;
  {
    QPainter canvas(&image);
    DrawGradient(canvas, 10, 0, 0, 20, 20, kBegin, kEnd);
    for (int style = 0; style <= 9; ++style) {
      DrawGradient(canvas, style, 5, 5, 5, 15, kBegin, kEnd);   // no width
      DrawGradient(canvas, style, 5, 5, 15, 5, kBegin, kEnd);   // no height
      DrawGradient(canvas, style, 15, 15, 5, 5, kBegin, kEnd);  // corners swapped
    }
    DrawEllipticGradient(canvas, 0, 0, kBegin, kEnd);
  }
  EXPECT_EQ(image, before);
}

// A one-pixel rectangle has no ring step (nothing to divide by): it is the begin colour.
TEST_F(OrvikButtonDrawingTest, OnePixelGradientsArePainted) {
  for (int style = 0; style <= 9; ++style) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter canvas(&image);
      DrawGradient(canvas, style, 0, 0, 1, 1, kBegin, kEnd);
    }
    EXPECT_NE(at(image, 0, 0), QColor(Qt::white)) << "style " << style;
    if (style == 0 || style == 3) {
      EXPECT_EQ(at(image, 0, 0), kBegin) << "style " << style;
    }
  }
  EXPECT_EQ(StepColor(kBegin, kEnd, 0, 0), kBegin);
  EXPECT_EQ(StepColor(kBegin, kEnd, 255, 255), kEnd);
  // Each channel truncated toward zero: +1.75, -0.75 and -1.38 become +1, 0 and -1.
  EXPECT_EQ(StepColor(kBegin, kEnd, 2, 255), QColor(0x11, 0x80, 0xEF));
}

TEST_F(OrvikButtonDrawingTest, TinyButtonsOfEveryStyleDraw) {
  TOrvikButton button;
  button.setCaption(QStringLiteral("A\nB"));
  button.setImage(QImage(10, 10, QImage::Format_RGB32));
  for (const QSize size : {QSize(0, 0), QSize(1, 1), QSize(0, 25), QSize(2, 1), QSize(3, 3)}) {
    for (int style = gsHorizontal; style <= gsTextOnly; ++style) {
      button.resize(size);
      button.setGradientStyle(static_cast<TGradientStyle>(style));
      button.setDefault(true);  // with the focus frame
      const QImage image = render(button);
      if (size.isEmpty()) {
        EXPECT_TRUE(image.isNull()) << style;
      } else {
        EXPECT_EQ(image.size(), size) << style;
      }
    }
  }
}

// gsNone in grey with a red border, green highlight and blue shadow: the colours of each ring.
TEST_F(OrvikButtonDrawingTest, FrameRaisedWhileReleasedAndSunkenWhilePressed) {
  struct Case {
    TGradientStyle style;
    int frameSize;
    bool mouseDownEffect;
    bool pressed;
    QColor border, left, right;  // at the border, then the rings at left and right
  };
  const QColor grey(0x80, 0x80, 0x80), red(Qt::red), green(Qt::green), blue(Qt::blue);
  const Case cases[] = {
      {gsNone, 3, true, false, red, green, blue},
      {gsNone, 3, true, true, red, blue, green},
      {gsNone, 3, false, true, red, green, blue},
      // The image style has a fixed 2-pixel frame and a black border, and sinks regardless.
      {gsImage, 3, true, false, Qt::black, green, blue},
      {gsImage, 3, false, true, Qt::black, blue, green},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + (c.pressed ? " pressed" : " released") +
                 (c.mouseDownEffect ? "" : " without effect"));
    TOrvikButton button;
    button.resize(60, 30);
    button.setGradientStyle(c.style);
    button.setFrameSize(c.frameSize);
    button.setMouseDownEffect(c.mouseDownEffect);
    button.setBeginColor(grey);
    button.setBorderColor(red);
    button.setBtnHiliteClr(green);
    button.setBtnShadowClr(blue);
    if (c.pressed) QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(30, 2));
    const QImage image = render(button);
    const int rings = c.style == gsImage ? 2 : c.frameSize;
    for (const int y : {10, 15}) {
      EXPECT_EQ(at(image, 0, y), c.border);
      EXPECT_EQ(at(image, 59, y), c.border);
      for (int ring = 1; ring < rings; ++ring) {
        EXPECT_EQ(at(image, ring, y), c.left) << "ring " << ring;
        EXPECT_EQ(at(image, 59 - ring, y), c.right) << "ring " << ring;
      }
    }
    for (int ring = 1; ring < rings; ++ring) {
      EXPECT_EQ(at(image, 20, ring), c.left) << "top of ring " << ring;
      EXPECT_EQ(at(image, 20, 29 - ring), c.right) << "bottom of ring " << ring;
    }
    if (c.style == gsNone) {
      EXPECT_EQ(at(image, 20, rings), grey);
    }
    if (c.pressed) QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(30, 2));
  }
}

// The caption's ink: where a picture with the caption differs from one without.
QRect captionInk(TOrvikButton& button) {
  const QString caption = button.Caption();
  const QImage with = render(button);
  button.setCaption(QString());
  const QImage without = render(button);
  button.setCaption(caption);
  return difference(with, without);
}

TEST_F(OrvikButtonDrawingTest, PressingMovesTheCaptionOnePixelAwayFromItsEdge) {
  for (const TGradientStyle style : {gsVertical, gsTextOnly}) {
    for (const THTextLayout h : {tlLeft, tlCenter, tlRight}) {
      for (const TVTextLayout v : {tlTop, tlMiddle, tlBottom}) {
        SCOPED_TRACE("style " + std::to_string(style) + " layout " + std::to_string(h) + "," +
                     std::to_string(v));
        TOrvikButton button;
        button.resize(90, 40);
        button.setGradientStyle(style);
        button.setHTextLayout(h);
        button.setVTextLayout(v);
        button.setCaption(QStringLiteral("가A"));
        const QRect released = captionInk(button);
        ASSERT_FALSE(released.isEmpty());
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(1, 1));
        const QRect pressed = captionInk(button);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(1, 1));
        const QPoint shift(h == tlRight ? -1 : 1, v == tlBottom ? -1 : 1);
        EXPECT_EQ(pressed, released.translated(shift));
      }
    }
  }
}

// The house style anchors the caption 8 pixels from the right and 10 from the bottom of its
// text cell (7 of margin, 1 of offset, 1 between cell and edge below), 9 and 11 pressed.
TEST_F(OrvikButtonDrawingTest, HouseStyleCaptionMargins) {
  TOrvikButton button;
  ApplyHouseStyle(button);
  button.resize(120, 30);
  button.setCaption(QStringLiteral("가나"));
  const QFontMetrics metrics(button.font());
  const int right = 120 - 8, cellBottom = 30 - 10;
  const int baseline = cellBottom - metrics.descent();
  for (const int offset : {0, 1}) {
    SCOPED_TRACE(offset == 0 ? "released" : "pressed");
    if (offset == 1) QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(1, 1));
    const QRect ink = captionInk(button);
    // Hangul ink ends within a couple of pixels of its advance and sits on the baseline.
    EXPECT_LE(ink.right(), right - offset - 1);
    EXPECT_GE(ink.right(), right - offset - 4);
    EXPECT_NEAR(ink.bottom(), baseline - offset - 1, 2);
  }
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(1, 1));
}

TEST_F(OrvikButtonDrawingTest, TwoCaptionLinesInTheMiddleAreOneCentredBlock) {
  TOrvikButton button;
  button.resize(80, 60);
  button.setGradientStyle(gsNone);
  button.setHTextLayout(tlCenter);
  button.setVTextLayout(tlTop);
  button.setCaption(QStringLiteral("가"));
  const QRect single = captionInk(button);  // its cell starts at 7 + 1
  const int inkBelowCellTop = single.top() - 8;

  button.setVTextLayout(tlMiddle);
  for (const QString& caption : {QStringLiteral("가\r\n가"), QStringLiteral("가\n가\r\n")}) {
    button.setCaption(caption);
    const QRect block = captionInk(button);
    const int h = QFontMetrics(button.font()).height();
    EXPECT_EQ(block.height(), single.height() + h + 1) << "one pixel between the lines";
    const int cellTop = block.top() - inkBelowCellTop;
    EXPECT_EQ(cellTop, (60 - ((h + 1) * 2 - 1)) / 2 + 1);
  }
}

// Disabled, every style but gsImage looks like a solid button of DisableColor with the same
// frame, border and caption (in its usual colour).
TEST_F(OrvikButtonDrawingTest, DisabledButtonsFillWithDisableColorAndKeepTheRest) {
  const QColor disable(0x20, 0x90, 0x30);
  const auto make = [&](TGradientStyle style, TOrvikButton& button) {
    button.resize(70, 30);
    button.setGradientStyle(style);
    button.setDisableColor(disable);
    button.setBorderColor(Qt::red);
    button.setCaption(QStringLiteral("가"));
  };
  for (int style = gsHorizontal; style <= gsTextOnly; ++style) {
    if (style == gsImage) continue;
    TOrvikButton disabled, solid;
    make(static_cast<TGradientStyle>(style), disabled);
    disabled.setEnabled(false);
    make(style == gsTextOnly ? gsTextOnly : gsNone, solid);
    solid.setBeginColor(disable);
    EXPECT_EQ(render(disabled), render(solid)) << "style " << style;
  }
}

TEST_F(OrvikButtonDrawingTest, SwapColorsReversesTheGradientWhileHeld) {
  TOrvikButton button;
  button.resize(60, 40);
  button.setGradientStyle(gsVertical);
  button.setFrameSize(1);
  button.setBeginColor(kBegin);
  button.setEndColor(kEnd);
  button.setSwapColors(true);
  const auto top = [&] { return at(render(button), 30, 1); };
  EXPECT_TRUE(isBlend(top(), 0, 0.1));
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_TRUE(isBlend(top(), 1, 0.1)) << describe(top());
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_TRUE(isBlend(top(), 0, 0.1));
  EXPECT_EQ(button.BeginColor(), kBegin);
}

TEST_F(OrvikButtonDrawingTest, ImageIsCentredUnscaledAndClipped) {
  // Each pixel of the image tells its own coordinates.
  QImage picture(100, 50, QImage::Format_RGB32);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) picture.setPixelColor(x, y, QColor(x, y, 200));
  }
  TOrvikButton button;
  button.resize(75, 25);
  button.setGradientStyle(gsImage);
  button.setImage(picture);
  const QImage image = render(button);
  // (75 - 100) / 2 and (25 - 50) / 2 truncate to -12.
  for (const QPoint p : {QPoint(5, 5), QPoint(37, 12), QPoint(70, 20)}) {
    EXPECT_EQ(at(image, p.x(), p.y()), QColor(p.x() + 12, p.y() + 12, 200))
        << p.x() << "," << p.y();
  }
  button.setImage(QImage());
  EXPECT_TRUE(button.Image().isNull());
}

TEST_F(OrvikButtonDrawingTest, FocusFrameInsetFollowsTheFrameSize) {
  struct Case {
    TGradientStyle style;
    int frameSize;
    int inset;
  };
  const Case cases[] = {{gsVertical, 1, 2},   {gsVertical, 2, 3}, {gsVertical, 3, 5},
                        {gsElliptic, 10, 16}, {gsImage, 10, 2},   {gsTextOnly, 10, 2}};
  for (const Case& c : cases) {
    TOrvikButton button;
    button.resize(80, 40);
    button.setGradientStyle(c.style);
    button.setFrameSize(c.frameSize);
    const QImage plain = render(button);
    button.setDefault(true);  // nothing else has the focus
    ASSERT_TRUE(button.ShowFocusFrame());
    const QImage framed = render(button);
    EXPECT_EQ(difference(plain, framed),
              QRect(QPoint(c.inset, c.inset), QPoint(79 - c.inset, 39 - c.inset)))
        << "frame size " << c.frameSize << " style " << c.style;
    // Dotted and inverting: the corner pixel is the inverse of the plain one.
    EXPECT_EQ(framed.pixel(c.inset, c.inset) & 0xFFFFFF, ~plain.pixel(c.inset, c.inset) & 0xFFFFFF);
    EXPECT_EQ(framed.pixel(c.inset + 1, c.inset), plain.pixel(c.inset + 1, c.inset));
  }
}

}  // namespace
}  // namespace kovo::controls
