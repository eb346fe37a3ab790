// A line's settings as a terminal has them (the PC's ports, the serial interfaces' lines).
#pragma once

#include <termios.h>

#include "bench/wires.h"

namespace bench {

SerialSettings FromTermios(const termios& t);

}  // namespace bench
