#pragma once
// The one line each benchmark prints per figure it measures, which scripts/bench gathers into
// its closing table:
//   FIGURE|<what>|<figure>|<baseline>|<ratio>|<goal>
// Every ratio is "higher is better" (a speed against its raw baseline, or a limit against what
// was used), so a goal is always a least value; "-" where a figure has no goal.

#include <optional>
#include <string>

namespace kovo::bench {

void PrintFigure(const std::string& what, const std::string& figure, const std::string& baseline,
                 double ratio, std::optional<double> goal);

// "12,345" style rate with its unit, e.g. Rate(1730.4, "answers/s").
std::string Rate(double perSecond, const std::string& unit);
// Bytes as "12.3 MB" (1 MB = 1,000,000 bytes) or "74 kB".
std::string Bytes(double bytes);

}  // namespace kovo::bench
