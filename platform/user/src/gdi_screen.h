// The one fixed screen, shared with the drawing layer.
#pragma once

#include "gdi/surface.h"

namespace user {
using gdi::kScreenHeight;
using gdi::kScreenWidth;
}  // namespace user
