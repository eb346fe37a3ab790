// Tolerance files: the limits of a test procedure in a small text file "<model>.tst", so
// that they can change at the test station without a new plug-in.
//
// The file is a sequence of entries of three items separated by white space: a key (up to
// 79 characters, compared exactly), one separator character and a decimal integer. A
// procedure opens its file by its plain name with mode "r" (when that fails it prints
// "Could not open the configuration file! Test aborted!\n" and returns result 1), reads
// each key once, scales it and closes the file before it touches any hardware.
#pragma once

#include <cstdio>

namespace chk {

constexpr int kTstKeyMax = 79;

// The integer of the first entry whose key equals `key`, or 0 (missing key, empty file).
// A longer key in the file never matches and is skipped whole; an entry whose number does
// not read as a decimal integer gives no value, and reading goes on where the number
// stopped. A read that fails gives 0 and leaves the stream's error flag set (ferror), so
// that a procedure reports a file it could not read as one it could not open.
int ReadTstValue(FILE* file, const char* key);

}  // namespace chk
