// Splits a line of text into pieces at a set of delimiter characters.
//
// Several libraries compile this function in (each holds its own hidden copy), so it is
// never exported.
#pragma once

#include <afx.h>
#include <afxcoll.h>

// Empties pieces and appends the pieces of line between the delimiters (any character of
// the set). Runs of delimiters and delimiters at either end give no empty piece. Returns
// the number of pieces, or -1 (pieces untouched) when pieces is null or the delimiter set
// is null or empty.
int TokenizeLine(CString line, const char* delimiters, CStringArray* pieces);
