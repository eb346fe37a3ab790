// The window of an outside tool plug-in: a modeless dialog made without a parent, with a
// read-only text and a Close button, one per key (a board or a module position). It deletes
// itself when it is destroyed. Each plug-in compiles in its own hidden copy, which also
// holds the plug-in's application object and dialog template.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <functional>

namespace toolwindow {

constexpr int kTextId = 1000;

// The open window for key; else a new one with the title and text that `describe` gives.
// Null when no window could be made. Called under the plug-in's module state.
HWND Open(uint64_t key, const std::function<void(CString& title, CString& text)>& describe);

// The plug-in's pre-translation under its module state, so that its windows' dialog keys
// work in the caller's message loop.
BOOL FilterMessage(MSG* msg);

}  // namespace toolwindow
