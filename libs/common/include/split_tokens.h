// Splits a text into tokens at a set of separator characters, trimming blanks and tabs
// around each token.
//
// Several libraries compile this function in (each holds its own hidden copy), so it is
// never exported.
#pragma once

#include <afx.h>
#include <afxcoll.h>

// Empties tokens, then repeatedly trims blanks and tabs at both ends of the rest, cuts it at
// the first separator character, appends the part before it and goes on behind the
// separator; the last rest is appended as well. An empty text gives one empty token.
// Returns the number of tokens (at least 1).
int SplitTokens(const CString& text, LPCTSTR separators, CStringArray& tokens);
// The same on the length characters at p.
int SplitTokens(LPCTSTR p, int length, LPCTSTR separators, CStringArray& tokens);
