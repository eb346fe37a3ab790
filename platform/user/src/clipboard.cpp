// The clipboard: one per process, opened by one thread at a time. CF_TEXT goes to the
// display driver's clipboard (the desktop's) when the driver has one, converted between
// Windows-1252 with "\r\n" and the desktop's UTF-8 with "\n"; everything else, and CF_TEXT
// without such a driver, stays in this process. The clipboard owns the memory handles
// it is given and frees them when it is emptied.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "user/driver.h"
#include "win32/codepage.h"
#include "win32/memory.h"
#include "win32/thread.h"
#include "winuser.h"

namespace {

struct Clipboard {
  std::mutex mutex;
  DWORD openThread = 0;  // 0: closed
  HWND openWindow = nullptr;
  std::map<UINT, HANDLE> data;
  std::string lastText;  // the CF_TEXT last exchanged with the driver, to reuse its handle
};

Clipboard& Board() {
  static Clipboard* c = new Clipboard;
  return *c;
}

bool OpenedHere(const Clipboard& c) { return c.openThread != 0 && c.openThread == GetCurrentThreadId(); }

std::string TextOfHandle(HANDLE mem) {
  std::string text;
  SIZE_T size = GlobalSize(mem);
  if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
    text.assign(p, strnlen(p, size));
    GlobalUnlock(mem);
  }
  return text;
}

HANDLE HandleOfText(const std::string& text) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (char* p = static_cast<char*>(GlobalLock(mem))) {
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
  }
  return mem;
}

std::string ToDesktop(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return w32::Cp1252ToUtf8(plain);
}

std::string FromDesktop(const std::string& utf8) {
  std::string text = w32::Utf8ToCp1252(utf8), crlf;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
  }
  return crlf;
}

void FreeAll(Clipboard& c) {
  for (auto& [format, mem] : c.data)
    if (mem) GlobalFree(mem);
  c.data.clear();
  c.lastText.clear();
}

}  // namespace

BOOL WINAPI OpenClipboard(HWND owner) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> g(c.mutex);
  if (c.openThread && !OpenedHere(c)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.openThread = GetCurrentThreadId();
  c.openWindow = owner;
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> g(c.mutex);
  if (!OpenedHere(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.openThread = 0;
  c.openWindow = nullptr;
  return TRUE;
}

BOOL WINAPI EmptyClipboard() {
  Clipboard& c = Board();
  {
    std::lock_guard<std::mutex> g(c.mutex);
    if (!OpenedHere(c)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    FreeAll(c);
  }
  if (auto driver = user::GetDisplayDriver()) driver->SetClipboardText("");
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE mem) {
  Clipboard& c = Board();
  std::string text;
  {
    std::lock_guard<std::mutex> g(c.mutex);
    if (!OpenedHere(c)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    auto it = c.data.find(format);
    if (it != c.data.end() && it->second && it->second != mem) GlobalFree(it->second);
    c.data[format] = mem;
    if (format != CF_TEXT || !mem) return mem;
    text = TextOfHandle(mem);
    c.lastText = text;
  }
  if (auto driver = user::GetDisplayDriver()) driver->SetClipboardText(ToDesktop(text));
  return mem;
}

HANDLE WINAPI GetClipboardData(UINT format) {
  Clipboard& c = Board();
  std::string desktop;
  bool fromDesktop = false;
  if (format == CF_TEXT)
    if (auto driver = user::GetDisplayDriver()) fromDesktop = driver->GetClipboardText(desktop);
  std::lock_guard<std::mutex> g(c.mutex);
  if (!OpenedHere(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (fromDesktop) {
    // The desktop's text wins: another program may have copied since we last did.
    std::string text = FromDesktop(desktop);
    HANDLE& slot = c.data[CF_TEXT];
    if (text.empty()) {
      if (slot) GlobalFree(slot);
      slot = nullptr;
      c.data.erase(CF_TEXT);
      return nullptr;
    }
    if (!slot || text != c.lastText) {
      if (slot) GlobalFree(slot);
      slot = HandleOfText(text);
      c.lastText = text;
    }
    return slot;
  }
  auto it = c.data.find(format);
  return it == c.data.end() ? nullptr : it->second;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  if (format == CF_TEXT)
    if (auto driver = user::GetDisplayDriver()) {
      std::string desktop;
      if (driver->GetClipboardText(desktop)) return !desktop.empty();
    }
  Clipboard& c = Board();
  std::lock_guard<std::mutex> g(c.mutex);
  auto it = c.data.find(format);
  return it != c.data.end() && it->second;
}
