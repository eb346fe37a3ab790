#include "main_frame.h"

WORD SplitFields(const CString& line, CString* fields, WORD maxFields) { return 0; }
