// The line that the interpreter's command readers work on.
#pragma once

#include "ins_interpreter.h"

struct CInsInterpreter::Line {
  const CString& raw;  // as read
  CString& text;       // upper-cased, white space trimmed
  BOOL execute;
  CString& help;
  CString& output;
  CString& error;
  CStringArray& fields;  // older-family commands: the keyword and its positional fields

  InsOutcome Outcome(WORD& errorCode) { return InsOutcome{output, error, errorCode}; }
};
