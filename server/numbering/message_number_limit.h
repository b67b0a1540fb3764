#pragma once
// Message numbers fill a six-digit field, so a day has at most 999999 of them. A counter that
// would pass the limit is refused: a longer number would be cut to its first six digits and
// repeat a number already sent.

namespace kovo::numbering {

inline constexpr int kMaxMessageNumber = 999999;

}  // namespace kovo::numbering
