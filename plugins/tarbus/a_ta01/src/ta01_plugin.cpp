// The T-A01 family's entry: its sheet (the library pages, AIN, and Performance for
// supervisors; the module is identified after all pages) is the shared input module's
// sheet over its row.
#include "tarbus/ain.h"

TARBUS_MODULE_PLUGIN(a_ta01, CAinSheet, IDI_TA01)
