// HTML Help: a help file "<folder>\X.chm" stands for the HTML pages in <folder>. Showing a
// topic (a plain page name) opens "<folder>\<topic>", showing no topic "<folder>\X.htm",
// in the desktop's browser through ShellExecute. A page that is missing, or a topic that
// names another folder, shows nothing.
#pragma once

#include "winuser.h"

#define HH_DISPLAY_TOPIC 0x0000

KRT_BEGIN_EXPORTS

// HH_DISPLAY_TOPIC with data the topic's name (const char*) or 0 for the file's default
// page. The help window's handle (the desktop stands for the browser), or NULL when
// nothing was shown; other commands show nothing.
HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

KRT_END_EXPORTS

#define HtmlHelp HtmlHelpA
