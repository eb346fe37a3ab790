/*
 * Answers a request to display a help topic by opening a single HTML page from the help file's own
 * folder in the host's document opener. The page name comes from the topic string or, without one,
 * from the help file's name. The desktop window's handle stands for success; null means another
 * command, an unusable name, a missing page or a failed open.
 */
#include "htmlhelp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/file.h"
#include "win32/opener.h"
#include "win32/path.h"
#include "win32/process.h"

HWND WINAPI HtmlHelpA(HWND, LPCSTR file, UINT command, DWORD_PTR data) {
  if (command != HH_DISPLAY_TOPIC || !file || !*file) return nullptr;
  const std::string help = file;
  const size_t slash = help.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : help.substr(0, slash + 1);
  std::string page = data ? reinterpret_cast<const char*>(data) : "";
  if (page.empty()) {
    // "C:\app\guide.chm" without a topic gives folder "C:\app\" and page "guide.htm".
    page = help.substr(folder.size());
    if (const size_t dot = page.find_last_of('.'); dot != std::string::npos) page.resize(dot);
    page += ".htm";
  }
  // "intro.htm#keys" becomes "intro.htm", since the anchor is no part of the file name.
  if (const size_t hash = page.find('#'); hash != std::string::npos) page.resize(hash);
  // Only a page of the help file's own folder is shown.
  if (page.empty() || page.find_first_of("\\/:") != std::string::npos || page == "." || page == "..") {
    std::fprintf(stderr, "HtmlHelp: no help page for topic \"%s\"\n", page.c_str());
    return nullptr;
  }
  const std::string path = folder + page;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::fprintf(stderr, "HtmlHelp: help page %s not found\n", path.c_str());
    return nullptr;
  }
  // Without a display there is no browser to show the page in: its place is told instead.
  const char* headless = std::getenv("KRT32_HEADLESS");
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool noDisplay = (headless && std::strcmp(headless, "1") == 0) || !((x && *x) || (wayland && *wayland));
  if (noDisplay && !w32::HasDocumentOpener()) {
    std::fprintf(stderr, "HtmlHelp: help page %s\n", w32::WindowsToHost(path).c_str());
    return GetDesktopWindow();
  }
  const auto opened = reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, 1));
  // ShellExecuteA reports success with a value above 32.
  return opened > 32 ? GetDesktopWindow() : nullptr;
}
