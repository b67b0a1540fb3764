#pragma once
// The background fills of the gradient button, drawn in solid colours with integer steps, so the
// same size and colours always give the same pixels. Rectangles are (left, top, right, bottom)
// with right and bottom outside, as in the button's own arithmetic; nothing is drawn for an empty
// one, so a zero-sized or one-pixel control never divides by zero.

#include <QColor>

class QPainter;

namespace kovo::controls {

// Step i of n from c1 to c2: per channel c1 + (c2 - c1) * i / n, truncated toward zero.
// n = 0 (a gradient with no room for steps) gives c1.
QColor StepColor(const QColor& c1, const QColor& c2, int i, int n);

// Style 0 solid c1; 1 horizontal (left c1, right c2); 2 vertical (top c1, bottom c2);
// 3 rectangle (edge c1, centre c2); 4 top and bottom edges c1, horizontal centre line c2;
// 5 left and right edges c1, vertical centre line c2; 6 top-left c1 to bottom-right c2;
// 7 top-right c1 to bottom-left c2; 8 top-left and bottom-right c1, the other diagonal c2;
// 9 top-right and bottom-left c1, the other diagonal c2; 10 nothing. Any other style counts as 2.
void DrawGradient(QPainter& canvas, int style, int left, int top, int right, int bottom,
                  const QColor& c1, const QColor& c2);

// DrawGradient over the rectangle of two corners given in any order, one pixel larger to the
// right and below.
void DrawGradientFrame(QPainter& canvas, int style, int x1, int y1, int x2, int y2,
                       const QColor& c1, const QColor& c2);

// 156 filled ellipses shrinking from a box a quarter larger than (0, 0, width, height) on each
// side toward its centre: the outermost visible ring c1, the centre c2.
void DrawEllipticGradient(QPainter& canvas, int width, int height, const QColor& c1,
                          const QColor& c2);

}  // namespace kovo::controls
