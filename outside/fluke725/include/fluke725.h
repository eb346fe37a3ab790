// fluke725: the process calibrator on a serial port of the PC, through the line protocol of
// README.md. Every call returns 0 on success or one of the codes below; one calibrator at a
// time, its calls made one after the other.
#pragma once

#include "win32/types.h"

#define FLUKE725_PORT_NOT_OPENED 1  // the port could not be opened (or is no "COMn")
#define FLUKE725_NO_ANSWER 2        // no whole answer line within 1 s
#define FLUKE725_MALFORMED 3        // an answer that is not what the command answers
#define FLUKE725_NOT_INITIALISED 4  // no calibrator open (fluke725_init first)
#define FLUKE725_REFUSED 5          // the calibrator refused the command ("ERR n")

extern "C" {
// Opens the calibrator on `port` ("COM1".."COM255", 9600 baud, 8N1) and puts it under
// remote control; a calibrator already open is closed first. After a failure none is open.
KRT_API WORD WINAPI fluke725_init(const char* port);
// Selects the source function: (0, 0) the current source, (4, 1) the type K thermocouple.
KRT_API WORD WINAPI fluke725_select_source(INT32 function, INT32 type);
// Sets the sourced value: nA for the current source, hundredths of a degree for the
// thermocouple.
KRT_API WORD WINAPI fluke725_set_source(INT32 value);
// The lower display's value: the current flowing in nA, or the temperature in
// ten-thousandths of a degree. *value is left as it was on a failure.
KRT_API WORD WINAPI fluke725_read_lower(INT32* value);
// Gives the calibrator back to local control and closes the port.
KRT_API WORD WINAPI fluke725_exit();
}
