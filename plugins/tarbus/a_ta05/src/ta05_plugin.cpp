// The T-A05 plug-in's entry: its sheet (the library pages, AIN, and Performance for
// supervisors) is the shared input module's sheet over its row.
#include "tarbus/ain.h"

TARBUS_MODULE_PLUGIN(a_ta05, CAinSheet, IDI_TA05)
