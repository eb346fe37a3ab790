// The one fixed screen, shared with the drawing layer.
#pragma once

#if __has_include("gdi/surface.h")
#include "gdi/surface.h"
namespace user {
using gdi::kScreenHeight;
using gdi::kScreenWidth;
}  // namespace user
#else
namespace user {
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
}  // namespace user
#endif
