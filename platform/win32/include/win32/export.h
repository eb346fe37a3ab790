// Export macros. Every target is compiled with hidden visibility; what a library
// offers to others is marked here and nowhere else.
#pragma once

// A symbol (function, variable or whole class) that a deliverable exports.
#define KRT_EXPORT __attribute__((visibility("default")))

// A C export of a suite library: undecorated name, as the suite's DLLs export them.
#define KRT_API extern "C" KRT_EXPORT

// The platform's public headers wrap their declarations in these, so that the
// platform's shared libraries export their whole API.
#define KRT_BEGIN_EXPORTS _Pragma("GCC visibility push(default)")
#define KRT_END_EXPORTS _Pragma("GCC visibility pop")
