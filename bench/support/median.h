#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace kovo::bench {

// The middle value (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The middle of the trials' own ratios, numerators[i] / denominators[i]: each trial's figure
// against the baseline measured right beside it, so a machine whose load changes between
// trials weighs on both sides of each ratio alike.
inline double MedianRatio(const std::vector<double>& numerators,
                          const std::vector<double>& denominators) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < numerators.size() && i < denominators.size(); ++i) {
    ratios.push_back(numerators[i] / denominators[i]);
  }
  return Median(std::move(ratios));
}

}  // namespace kovo::bench
