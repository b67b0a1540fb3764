/*
 * Formats benchmark figures: one FIGURE line per measurement, flushed at once, plus number helpers
 * for rates and byte counts.
 */
#include "bench/support/figure.h"

#include <cmath>
#include <cstdio>

namespace kovo::bench {

void PrintFigure(const std::string& what, const std::string& figure, const std::string& baseline,
                 double ratio, std::optional<double> goal) {
  char ratioText[32];
  // Any non-finite ratio, infinity or NaN, prints as "inf".
  std::snprintf(ratioText, sizeof ratioText, std::isfinite(ratio) ? "%.2f" : "inf", ratio);
  char goalText[32] = "-";
  if (goal) std::snprintf(goalText, sizeof goalText, ">= %.2f", *goal);
  std::printf("FIGURE|%s|%s|%s|%s|%s\n", what.c_str(), figure.c_str(), baseline.c_str(), ratioText,
              goalText);
  std::fflush(stdout);
}

std::string Rate(double perSecond, const std::string& unit) {
  char text[64];
  // At or above 100 the rate has no decimals: 1730.4 gives "1730 answers/s", 3.33 gives "3.33
  // messages/s".
  std::snprintf(text, sizeof text, perSecond >= 100 ? "%.0f %s" : "%.2f %s", perSecond,
                unit.c_str());
  return text;
}

std::string Bytes(double bytes) {
  char text[64];
  // fabs lets a negative growth keep its unit: -2.5e6 gives "-2.5 MB", 450000 gives "450 kB".
  if (std::fabs(bytes) >= 1e6) {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.0f kB", bytes / 1e3);
  }
  return text;
}

}  // namespace kovo::bench
