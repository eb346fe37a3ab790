// Tones of Beep(frequency, duration): played as the simple beep, and passed to a listener
// that tests install to see what was played.
#pragma once

#include "win32/types.h"

KRT_BEGIN_EXPORTS
namespace w32 {

typedef void (*ToneListener)(DWORD frequency, DWORD durationMs);
// Installs the listener (nullptr removes it); called on the thread that beeps.
void SetToneListener(ToneListener listener);

}  // namespace w32
KRT_END_EXPORTS
