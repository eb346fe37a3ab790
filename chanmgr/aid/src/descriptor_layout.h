// The offsets that most layouts share: the six 2-byte parameters at the head of a
// parameter set.
#pragma once

namespace chm_layout {

constexpr int kDevice = 0;
constexpr int kIndexFirst = 2;
constexpr int kIndexLast = 4;
constexpr int kFlags = 6;
constexpr int kReadMode = 8;
constexpr int kTenth = 10;  // WRITEMODE, RANGE (V-39) or OVERSAMPLING (V-43)

}  // namespace chm_layout
