#pragma once
// The drawing modes of the gradient button and where its caption sits. The numbers are those
// stored in the programs' window descriptions, so they must not change.

namespace kovo::controls {

enum TGradientStyle {
  gsHorizontal = 0,
  gsVertical = 1,
  gsRectangle = 2,
  gsVertCenter = 3,
  gsHorizCenter = 4,
  gsLeftTop = 5,
  gsRightTop = 6,
  gsLeftTopRightBottom = 7,
  gsRightTopLeftBottom = 8,
  gsElliptic = 9,
  gsNone = 10,
  gsImage = 11,
  gsTextOnly = 12,
};

enum THTextLayout { tlLeft = 0, tlCenter = 1, tlRight = 2 };
enum TVTextLayout { tlTop = 0, tlMiddle = 1, tlBottom = 2 };

}  // namespace kovo::controls
