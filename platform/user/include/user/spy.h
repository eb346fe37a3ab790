// The window spy: a text dump of the window tree.
//
// With KRT32_SPY=<host file>, the window manager rewrites that file (atomically) whenever
// a thread's queue goes idle after the tree changed, at most ten times a second. Tests call
// Dump() directly. One line a window, indented two spaces per level, top-level windows in
// z-order:
//   <hwnd> "<class>" id=<id> "<text>" style=<hex> ex=<hex> rect=<l>,<t>,<r>,<b> visible=<0|1>
//       enabled=<0|1> focused=<0|1>[ <extra from the item hook>]
// (on one line). Text is escaped: \" \\ \n \r \t and \xNN for bytes below 0x20.
#pragma once

#include <functional>
#include <string>

#include "winuser.h"

KRT_BEGIN_EXPORTS
namespace user {

// The whole tree as described above.
std::string SpyDump();

// A hook that controls use to add their items and states to their window's line: it is
// called for every window (without window-manager locks held) and returns text to append,
// or "". Hooks are called in registration order.
using SpyItemHook = std::function<std::string(HWND hwnd)>;
void AddSpyItemHook(SpyItemHook hook);

// Tells the spy that something it shows changed (controls call this when their items or
// states change; the window manager calls it itself for its own changes).
void SpyChanged();

// Called by the queues when a thread is about to wait: writes the file when due.
void SpyIdle();

// Writes the file now if KRT32_SPY is set (tests); re-reads KRT32_SPY.
void SpyFlush();

}  // namespace user
KRT_END_EXPORTS
