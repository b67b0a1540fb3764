/*
 * Paints the gradient button's backgrounds from solid rectangles, polygon regions or unsmoothed
 * ellipses, each colour an integer step between two colours. DrawGradient sends a style number to
 * the helpers here, DrawGradientFrame passes it normalised corners, and StepColor gives every band
 * its colour.
 */
#include "controls/gradient.h"

#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kovo::controls {
namespace {

void fill(QPainter& canvas, int left, int top, int right, int bottom, const QColor& color) {
  // An empty or inverted rectangle draws nothing. Every helper paints through this check, which
  // keeps zero and negative sizes harmless.
  if (right <= left || bottom <= top) return;
  canvas.fillRect(QRect(left, top, right - left, bottom - top), color);
}

// The one-pixel outline just inside (left, top, right, bottom).
void outline(QPainter& canvas, int left, int top, int right, int bottom, const QColor& color) {
  if (right <= left || bottom <= top) return;
  fill(canvas, left, top, right, top + 1, color);
  fill(canvas, left, bottom - 1, right, bottom, color);
  fill(canvas, left, top, left + 1, bottom, color);
  fill(canvas, right - 1, top, right, bottom, color);
}

// a * b / c rounded to the nearest whole number, halves away from zero.
int mulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  // Adding half the divisor before dividing rounds to nearest: mulDiv(1, 255, 155) is (255 + 77) /
  // 155 = 2, and mulDiv(1, -255, 155) is -2.
  const long long magnitude = (std::llabs(product) + c / 2) / c;
  return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

void rectangleRings(QPainter& canvas, int l, int t, int r, int b, const QColor& c1,
                    const QColor& c2) {
  const int w = r - l, h = b - t;
  // Ring i is inset h*i/n from top and bottom and w*i/n from the sides, and takes colour step i of
  // m = n/2, so the rings close in on the centre. For example, with w = 100 and h = 40, n = 100,
  // and ring 10 sits 10 pixels in from the sides and 4 from top and bottom.
  const int n = std::max(std::abs(w), std::abs(h));
  if (n == 0) return;
  const int m = n / 2;
  QColor color = c1;
  int d = 0, e = 0;
  for (int i = 0; i <= m; ++i) {
    color = StepColor(c1, c2, i, m);
    d = h * i / n;
    e = w * i / n;
    outline(canvas, l + e, t + d, r - e, b - d, color);
  }
  // Whatever the last ring left inside, usually nothing, is filled in the last colour.
  fill(canvas, l + e, t + d, r - e, b - d, color);
}

// Bands from both edges toward the centre line; `rows` picks rows (style 4) or columns (5).
void centreBands(QPainter& canvas, bool rows, int l, int t, int r, int b, const QColor& c1,
                 const QColor& c2) {
  const int size = rows ? b - t : r - l;
  const int first = rows ? t : l;
  const int last = rows ? b : r;
  const auto band = [&](int from, int to, const QColor& color) {
    if (rows) {
      fill(canvas, l, from, r, to, color);
    } else {
      fill(canvas, from, t, to, b, color);
    }
  };
  QColor color = c1;
  int inner = 0;
  for (int i = 0; i <= 254; ++i) {
    // Band i runs from size*i/510 to size*(i+1)/510 in from each edge, so 255 bands per side reach
    // the middle. With size 25 the last inner end is 25*255/510 = 12, which leaves row 12 for the
    // closing band below.
    const int a = size * i / 510;
    inner = size * (i + 1) / 510;
    color = StepColor(c1, c2, i, 255);
    band(first + a, first + inner, color);
    band(last - inner, last - a, color);
  }
  band(first + inner, last - inner, color);
}

// Styles 6 to 9: bands of four corners, each a region of its own, inside (0, 0, w, h).
void diagonalBands(QPainter& canvas, int style, int l, int t, int w, int h, const QColor& c1,
                   const QColor& c2) {
  if (w <= 0 || h <= 0) return;
  const bool mirrored = style == 7 || style == 9;
  const auto paint = [&](std::vector<QPoint> corners, const QColor& color) {
    if (mirrored) {
      for (QPoint& p : corners) p.setX(w - p.x());
    }
    const QRegion region(QPolygon(QList<QPoint>(corners.begin(), corners.end())), Qt::OddEvenFill);
    // Each quadrilateral becomes a region and is filled rectangle by rectangle, shifted from box
    // coordinates to (l, t). Styles 7 and 9 first mirror its points left to right.
    for (const QRect& rect : region) canvas.fillRect(rect.translated(l, t), color);
  };
  canvas.save();
  // The clip keeps bands whose corners lie past the box, such as the one at k = 128, inside it.
  canvas.setClipRect(QRect(l, t, w, h), Qt::IntersectClip);
  if (style == 6 || style == 7) {
    // Styles 6 and 7 take 257 steps: the first 128 bands run from the top-left corner toward the
    // diagonal, and the rest go on to the bottom-right corner.
    for (int i = 0; i <= 256; ++i) {
      const QColor color = StepColor(c1, c2, i, 256);
      if (i < 128) {
        paint({{0, h * i / 128}, {0, h * (i + 1) / 128}, {w * (i + 1) / 128, 0}, {w * i / 128, 0}},
              color);
      } else {
        const int k = i - 128;
        paint({{w * k / 128, h}, {w * (k + 1) / 128, h}, {w, h * (k + 1) / 128}, {w, h * k / 128}},
              color);
      }
    }
  } else {
    // Styles 8 and 9 take 129 steps, each painted twice, once from the top-left and once from the
    // bottom-right, so c1 sits at both corners and the last colours meet at the diagonal.
    for (int i = 0; i <= 128; ++i) {
      const QColor color = StepColor(c1, c2, i, 128);
      paint({{0, h * i / 128}, {0, h * (i + 1) / 128}, {w * (i + 1) / 128, 0}, {w * i / 128, 0}},
            color);
      paint({{w - w * i / 128, h},
             {w - w * (i + 1) / 128, h},
             {w, h - h * (i + 1) / 128},
             {w, h - h * i / 128}},
            color);
    }
  }
  canvas.restore();
}

}  // namespace

QColor StepColor(const QColor& c1, const QColor& c2, int i, int n) {
  // For example, red going from 0 to 255 with i = 1 and n = 2 gives 0 + 255 * 1 / 2 = 127.
  if (n == 0) return c1;
  const auto channel = [&](int from, int to) { return from + (to - from) * i / n; };
  return QColor(channel(c1.red(), c2.red()), channel(c1.green(), c2.green()),
                channel(c1.blue(), c2.blue()));
}

void DrawGradient(QPainter& canvas, int style, int left, int top, int right, int bottom,
                  const QColor& c1, const QColor& c2) {
  if (style < 0 || style > 10) style = 2;
  const int w = right - left, h = bottom - top;
  switch (style) {
    case 0:
      fill(canvas, left, top, right, bottom, c1);
      break;
    case 1:
      for (int i = 0; i <= 255; ++i) {
        // Step i covers x from w*i/255 to w*(i+1)/255, 256 columns in all. With w under 255 many
        // of them are empty, and fill skips those.
        fill(canvas, left + w * i / 255, top, left + w * (i + 1) / 255, bottom,
             StepColor(c1, c2, i, 255));
      }
      break;
    case 2:
      for (int i = 0; i <= 255; ++i) {
        fill(canvas, left, top + h * i / 255, right, top + h * (i + 1) / 255,
             StepColor(c1, c2, i, 255));
      }
      break;
    case 3:
      rectangleRings(canvas, left, top, right, bottom, c1, c2);
      break;
    case 4:
    case 5:
      centreBands(canvas, style == 4, left, top, right, bottom, c1, c2);
      break;
    case 10:
      break;
    // Only styles 6 to 9 reach here, because the range check folds everything else into 0 to 10.
    default:
      diagonalBands(canvas, style, left, top, w, h, c1, c2);
      break;
  }
}

void DrawGradientFrame(QPainter& canvas, int style, int x1, int y1, int x2, int y2,
                       const QColor& c1, const QColor& c2) {
  // Both corners are inclusive, hence the + 1: (3, 5) and (0, 0) give (0, 0, 4, 6).
  DrawGradient(canvas, style, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1,
               std::max(y1, y2) + 1, c1, c2);
}

void DrawEllipticGradient(QPainter& canvas, int width, int height, const QColor& c1,
                          const QColor& c2) {
  // Each of the 156 steps moves every edge inward by a 155th of three quarters of the size, so the
  // edges meet at the centre. With width 100, sx is 75/155, and the first ellipse spans x from -24
  // to 124 after truncation toward zero.
  double x1 = -width / 4.0, x2 = width + width / 4.0;
  double y1 = -height / 4.0, y2 = height + height / 4.0;
  const double sx = (width / 4.0 + width / 2.0) / 155;
  const double sy = (height / 4.0 + height / 2.0) / 155;
  canvas.save();
  canvas.setPen(Qt::NoPen);
  canvas.setRenderHint(QPainter::Antialiasing, false);
  for (int i = 0; i <= 155; ++i) {
    x1 += sx;
    x2 -= sx;
    y1 += sy;
    y2 -= sy;
    // Unlike StepColor, this rounds each channel to nearest through mulDiv.
    const auto channel = [&](int from, int to) { return from + mulDiv(i, to - from, 155); };
    canvas.setBrush(QColor(channel(c1.red(), c2.red()), channel(c1.green(), c2.green()),
                           channel(c1.blue(), c2.blue())));
    const int left = static_cast<int>(x1), top = static_cast<int>(y1);
    const int right = static_cast<int>(x2), bottom = static_cast<int>(y2);
    if (right > left && bottom > top) {
      canvas.drawEllipse(QRect(left, top, right - left, bottom - top));
    }
  }
  canvas.restore();
}

}  // namespace kovo::controls
