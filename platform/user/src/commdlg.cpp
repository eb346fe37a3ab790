// File and folder dialogs. The dialog is a hidden window of ours that carries the standard
// control ids, so hooks can hide or disable controls by id as they do on Windows; the
// choice itself comes from the display's native dialog, a responder, or nobody (cancel).
#include "commdlg.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "shlobj.h"
#include "user/dialog_files.h"
#include "win32/codepage.h"
#include "win32/error.h"
#include "win32/file.h"
#include "win32/msgbox.h"
#include "win32/thread.h"

namespace user {
namespace {

// Guards g_responder, and stays locked while the responder answers.
std::mutex g_responderMutex;
FileDialogResponder* g_responder = nullptr;
// Kept per thread, so a dialog on one thread does not disturb the error another thread is about to
// read.
thread_local DWORD t_lastError = 0;

constexpr const char* kItemClass = "KrtFileDialogItem";
constexpr int kStandardIds[] = {IDOK, IDCANCEL, pshHelp, chx1, stc1, stc2, stc3, stc4, lst1, lst2, cmb1, cmb2, edt1};

LRESULT CALLBACK ItemProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The dialog's own procedure: what hooks may ask of it.
struct Host {
  // The strings below answer the CDM_ messages of hooks. The object lives on RunFileDialog's
  // stack, and the dialog is destroyed before that function returns.
  OPENFILENAMEA* ofn = nullptr;
  std::string folder;
  std::string spec;
  std::string defExt;
};

INT_PTR CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* host = reinterpret_cast<Host*>(GetWindowLongPtrA(h, DWLP_USER));
  // A dialog procedure returns TRUE for "handled" and leaves the real result in DWLP_MSGRESULT.
  auto reply = [&](LRESULT r) {
    SetWindowLongPtrA(h, DWLP_MSGRESULT, r);
    return TRUE;
  };
  // Copies what fits and returns the full length with its terminator: "C:\data" in a buffer of 4
  // gives "C:\" and the result 8. With no buffer just the size is returned.
  auto copyOut = [&](const std::string& s) {
    if (w > 0 && l) {
      size_t n = std::min(s.size(), static_cast<size_t>(w) - 1);
      std::memcpy(reinterpret_cast<char*>(l), s.data(), n);
      reinterpret_cast<char*>(l)[n] = 0;
    }
    return reply(static_cast<LRESULT>(s.size() + 1));
  };
  switch (m) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(h, DWLP_USER, l);
      return FALSE;
    case CDM_HIDECONTROL:
      if (HWND c = GetDlgItem(h, static_cast<int>(w))) ShowWindow(c, SW_HIDE);
      return reply(0);
    case CDM_SETCONTROLTEXT:
      if (HWND c = GetDlgItem(h, static_cast<int>(w))) SetWindowTextA(c, reinterpret_cast<LPCSTR>(l));
      return reply(0);
    case CDM_SETDEFEXT:
      if (host) host->defExt = l ? reinterpret_cast<LPCSTR>(l) : "";
      return reply(0);
    case CDM_GETFOLDERPATH:
      return host ? copyOut(host->folder) : FALSE;
    case CDM_GETSPEC:
      return host ? copyOut(host->spec) : FALSE;
    case CDM_GETFILEPATH:
      return host ? copyOut(host->folder.empty() ? host->spec : host->folder + "\\" + host->spec) : FALSE;
    default:
      return FALSE;
  }
}

const DialogTemplate kHostTemplate{.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                   .rect = {0, 0, 280, 160}};
// An empty child dialog for a hook that brings no template of its own; it exists to receive
// messages.
const DialogTemplate kHookTemplate{.style = WS_CHILD | DS_CONTROL, .rect = {0, 0, 0, 0}};

HWND MakeHost(HWND owner, const std::string& title, Host* host) {
  static std::once_flag once;
  // The class is registered once per process, and CS_GLOBALCLASS lets it be found with the null
  // instance used below.
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ItemProc;
    wc.lpszClassName = kItemClass;
    wc.style = CS_GLOBALCLASS;
    RegisterClassA(&wc);
  });
  HWND dlg = CreateDialogIndirectParamA(nullptr, &kHostTemplate, owner, HostProc, reinterpret_cast<LPARAM>(host));
  if (!dlg) return nullptr;
  SetWindowTextA(dlg, title.c_str());
  // The controls start with WS_VISIBLE, so a later missing bit means that a hook hid them. The
  // menu argument carries the id of a child window.
  for (int id : kStandardIds)
    CreateWindowExA(0, kItemClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, dlg,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  return dlg;
}

void ReadControls(HWND dlg, FileDialogQuestion& q) {
  for (int id : kStandardIds) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) continue;
    // The style bit is tested because IsWindowVisible would report false for each child of a
    // hidden dialog.
    if (!(GetWindowLongPtrA(c, GWL_STYLE) & WS_VISIBLE)) q.hiddenControls.push_back(id);  // the dialog itself stays hidden
    if (!IsWindowEnabled(c)) q.disabledControls.push_back(id);
  }
}

std::string FolderOf(const std::string& path) {
  size_t p = path.find_last_of("\\/");
  if (p == std::string::npos) return "";
  // A drive's root keeps its backslash: "C:\a.txt" gives "C:\", while "C:\dir\a.txt" gives
  // "C:\dir".
  if (p == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, p);
}

std::string NameOf(const std::string& path) {
  // The colon also ends the folder part, so "C:a.txt" gives "a.txt".
  size_t p = path.find_last_of("\\/:");
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string CurrentFolder() {
  char buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  // Zero means failure, and a value not below the buffer size means the path did not fit; both
  // give an empty string.
  return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

bool IsAbsolute(const std::string& p) {
  return (p.size() >= 2 && p[1] == ':') || (p.size() >= 2 && p[0] == '\\' && p[1] == '\\');
}

// "desc\0pattern\0...\0\0" as pairs.
std::vector<std::pair<std::string, std::string>> ParseFilter(LPCSTR f) {
  std::vector<std::pair<std::string, std::string>> out;
  while (f && *f) {
    std::string desc = f;
    f += desc.size() + 1;
    // A description without a pattern after it is dropped and ends the list.
    if (!*f) break;
    std::string pattern = f;
    f += pattern.size() + 1;
    out.emplace_back(desc, pattern);
  }
  return out;
}

// Tries the display driver first, then the responder, then cancels. A driver returning false
// passes the question on, whereas one returning true with no file means the user cancelled.
FileDialogAnswer Ask(const FileDialogQuestion& q) {
  AutoLoadDisplay();
  std::shared_ptr<DisplayDriver> driver = GetDisplayDriver();
  if (driver) {
    std::vector<std::string> result;
    int filterIndex = q.request.filterIndex;
    // The driver works on a copy, so the question stays the same if it is asked again or goes to
    // the responder.
    FileDialogRequest r = q.request;
    if (driver->RunFileDialog(r, result, filterIndex)) {
      FileDialogAnswer a;
      a.ok = !result.empty();
      if (a.ok) a.path = result.front();
      a.filterIndex = filterIndex;
      return a;
    }
  }
  {
    std::lock_guard<std::mutex> g(g_responderMutex);
    // Answering under the lock keeps the responder from being replaced midway. Respond must
    // therefore not call SetFileDialogResponder, which would wait for the same mutex.
    if (g_responder) return g_responder->Respond(q);
  }
  std::fprintf(stderr, "%s dialog \"%s\": no display, cancelled\n",
               q.request.folder ? "Folder" : (q.request.save ? "Save" : "Open"), q.request.title.c_str());
  return FileDialogAnswer{};
}

bool Exists(const std::string& path, bool folder) {
  DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  // The kind must match as well: a folder does not count as an existing file, nor a file as a
  // folder.
  return folder ? (a & FILE_ATTRIBUTE_DIRECTORY) != 0 : (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Notifies an Explorer-style hook; true when it refuses (CDN_FILEOK answered non-zero).
bool Notify(HWND hook, HWND host, UINT code, OPENFILENAMEA* ofn, LPSTR file) {
  if (!hook) return false;
  OFNOTIFYA n{};
  n.hdr.hwndFrom = host;
  n.hdr.code = code;
  n.lpOFN = ofn;
  n.pszFile = file;
  // Cleared first, so that an answer left from an earlier message is not taken for a refusal.
  SetWindowLongPtrA(hook, DWLP_MSGRESULT, 0);
  LRESULT r = SendMessageA(hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  return r && GetWindowLongPtrA(hook, DWLP_MSGRESULT) != 0;
}

// A choice reaches a hooked dialog as the user's selection in its list does: the name goes
// into the file-name edit (edt1) and the hook hears CDN_SELCHANGE; what the edit then holds
// is the name the dialog takes. An edit the hook emptied leaves nothing to open: false, and
// the dialog stays.
bool SelectInHook(HWND hook, HWND dlg, Host& host, OPENFILENAMEA* ofn, std::string& path) {
  HWND edit = GetDlgItem(dlg, edt1);
  // Without the edit control there is nothing a hook could have changed, and the path stands.
  if (!edit) return true;
  host.folder = FolderOf(path);
  host.spec = NameOf(path);
  SetWindowTextA(edit, host.spec.c_str());
  Notify(hook, dlg, CDN_SELCHANGE, ofn, nullptr);
  char text[MAX_PATH] = "";
  GetWindowTextA(edit, text, sizeof text);
  if (!*text) return false;
  const std::string& folder = host.folder;
  // The name is read back from the edit, so a hook can replace it. The root "C:\" already ends in
  // a backslash and gets no second one.
  path = folder.empty() ? text : folder + (folder.back() == '\\' ? "" : "\\") + text;
  return true;
}

// Checks the structure, builds the question, lets a hook prepare the hidden dialog, then asks
// until a choice passes the checks or the user cancels. The caller's buffers get the result after
// the loop. A cancel returns FALSE with the error still 0, which is how callers tell it from a
// failure.
BOOL RunFileDialog(OPENFILENAMEA* ofn, bool save) {
  t_lastError = 0;
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A)) {
    t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  FileDialogQuestion q;
  q.threadId = GetCurrentThreadId();
  q.flags = ofn->Flags;
  q.request.save = save;
  q.request.owner = ofn->hwndOwner;
  q.request.title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  q.request.filters = ParseFilter(ofn->lpstrFilter);
  // Filter indexes count from 1, and 0 from the caller is taken as the first.
  q.request.filterIndex = static_cast<int>(ofn->nFilterIndex ? ofn->nFilterIndex : 1);
  std::string given = ofn->lpstrFile;
  q.request.initialName = NameOf(given);
  // The caller's folder comes first, then the folder of an absolute initial name, then the current
  // directory.
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir)
    q.request.initialDir = ofn->lpstrInitialDir;
  else if (IsAbsolute(given) && !FolderOf(given).empty())
    q.request.initialDir = FolderOf(given);
  else
    q.request.initialDir = CurrentFolder();
  q.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";

  // The dialog window and, for hooks, the hook's dialog: the hook prepares the controls.
  Host host{ofn, q.request.initialDir, q.request.initialName, q.defaultExtension};
  HWND dlg = MakeHost(ofn->hwndOwner, q.request.title, &host);
  HWND hook = nullptr;
  if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook) {
    auto proc = reinterpret_cast<DLGPROC>(ofn->lpfnHook);
    if (ofn->Flags & OFN_EXPLORER) {
      const DialogTemplate* t = &kHookTemplate;
      // The hook's own template is used when its resource can be loaded; otherwise the empty one
      // stays.
      if ((ofn->Flags & OFN_ENABLETEMPLATE) && ofn->lpTemplateName) {
        HRSRC res = FindResourceA(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG);
        HGLOBAL data = res ? LoadResource(ofn->hInstance, res) : nullptr;
        if (data) t = static_cast<const DialogTemplate*>(LockResource(data));
      }
      hook = CreateDialogIndirectParamA(ofn->hInstance, t, dlg, proc, reinterpret_cast<LPARAM>(ofn));
      // Sent after creation, so the hook has already had its WM_INITDIALOG.
      Notify(hook, dlg, CDN_INITDONE, ofn, nullptr);
    } else if (dlg) {
      // An old-style hook is the dialog's procedure itself.
      SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
      // HostProc took the WM_INITDIALOG of the creation, so the hook gets one of its own, with the
      // OPENFILENAMEA as its parameter. HostProc is put back right after.
      SendMessageA(dlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
      SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(HostProc));
    }
  }
  // Read after the hook has run, so the question carries what it hid and disabled.
  if (dlg) ReadControls(dlg, q);
  // The hook may have changed the extension with CDM_SETDEFEXT.
  q.defaultExtension = host.defExt;
  if (ofn->Flags & OFN_HIDEREADONLY) {
    bool listed = false;
    // The read-only box is added unless the hook already hid it, which keeps the id from being
    // listed twice.
    for (int id : q.hiddenControls) listed = listed || id == chx1;
    if (!listed) q.hiddenControls.push_back(chx1);
  }

  BOOL ok = FALSE;
  std::string path;
  int filterIndex = q.request.filterIndex;
  // A "continue" asks the user again, while leaving with ok still FALSE is a cancel.
  for (;;) {
    FileDialogAnswer a = Ask(q);
    if (!a.ok) break;
    path = a.path;
    if (!IsAbsolute(path)) path = q.request.initialDir + (q.request.initialDir.empty() ? "" : "\\") + path;
    if (a.filterIndex > 0) filterIndex = a.filterIndex;
    if (hook && !SelectInHook(hook, dlg, host, ofn, path)) continue;
    std::string name = NameOf(path);
    // With the default extension "txt", "report" becomes "report.txt"; a name with a dot anywhere
    // is left alone. This comes before the checks, so they look at the final name.
    if (!q.defaultExtension.empty() && name.find('.') == std::string::npos) path += "." + q.defaultExtension;
    if (!(ofn->Flags & OFN_NOVALIDATE)) {
      if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !Exists(FolderOf(path), true)) {
        std::string text = path + "\nPath does not exist.\nCheck the path and try again.";
        MessageBoxA(dlg, text.c_str(), q.request.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        continue;
      }
      if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(path, false)) {
        std::string text = path + "\nFile not found.\nCheck the file name and try again.";
        MessageBoxA(dlg, text.c_str(), q.request.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        continue;
      }
      if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(path, false)) {
        std::string text = NameOf(path) + " already exists.\nDo you want to replace it?";
        // Any answer but Yes returns to the dialog instead of cancelling it.
        if (MessageBoxA(dlg, text.c_str(), q.request.title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) continue;
      }
    }
    // Brought up to date before CDN_FILEOK, because the hook may ask for the path with
    // CDM_GETFILEPATH while it decides.
    host.folder = FolderOf(path);
    host.spec = NameOf(path);
    // The notification needs a writable string, so the hook gets a copy; changes made to it are
    // not read back.
    std::vector<char> file(path.begin(), path.end());
    file.push_back(0);
    if (Notify(hook, dlg, CDN_FILEOK, ofn, file.data())) continue;
    ok = TRUE;
    break;
  }
  // The hook's procedure may have destroyed its window already, hence the IsWindow test.
  if (hook && IsWindow(hook)) DestroyWindow(hook);
  if (dlg && IsWindow(dlg)) DestroyWindow(dlg);
  if (!ok) return FALSE;

  if (path.size() + 1 > ofn->nMaxFile) {
    t_lastError = FNERR_BUFFERTOOSMALL;
    if (ofn->nMaxFile >= 2) {
      // The first two bytes of the caller's buffer receive the size needed, capped at 65535, in
      // place of a path.
      WORD need = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &need, sizeof need);
    }
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  std::string name = NameOf(path);
  // For "C:\dir\a.txt" the name starts at offset 7 and the extension at 9. Without a dot the
  // extension offset is 12, the terminator; a name ending in a dot gives 0.
  ofn->nFileOffset = static_cast<WORD>(path.size() - name.size());
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos)
    ofn->nFileExtension = static_cast<WORD>(path.size());
  else if (dot + 1 == name.size())
    ofn->nFileExtension = 0;
  else
    ofn->nFileExtension = static_cast<WORD>(ofn->nFileOffset + dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    // The title is cut to fit, and its terminator is always written.
    size_t n = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, name.data(), n);
    ofn->lpstrFileTitle[n] = 0;
  }
  ofn->nFilterIndex = static_cast<DWORD>(filterIndex);
  // By default a successful choice moves the process's current directory to the chosen folder.
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(FolderOf(path).c_str());
  return TRUE;
}

}  // namespace

// Returns the former responder so that a caller can restore it. Ownership is not taken: the object
// must outlive its registration.
FileDialogResponder* SetFileDialogResponder(FileDialogResponder* responder) {
  std::lock_guard<std::mutex> g(g_responderMutex);
  FileDialogResponder* old = g_responder;
  g_responder = responder;
  return old;
}

}  // namespace user

using namespace user;

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, false); }
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, true); }
DWORD WINAPI CommDlgExtendedError() { return t_lastError; }

short WINAPI GetFileTitleA(LPCSTR file, LPSTR title, WORD size) {
  if (!file) return -1;
  std::string name = NameOf(file);
  // When the buffer is missing or too small, the result is the size needed with the terminator:
  // "C:\dir\a.txt" gives 6. Zero means the title was copied.
  if (!title || size == 0) return static_cast<short>(name.size() + 1);
  if (name.size() + 1 > size) return static_cast<short>(name.size() + 1);
  std::memcpy(title, name.c_str(), name.size() + 1);
  return 0;
}

// ---- Folders ----

namespace {

// Builds a list of one item: a 16-bit size that counts itself, the path with its terminator, then
// a zero size that ends the list and comes from calloc. "C:\tmp" makes an item of 9 bytes in a
// block of 11. The caller frees it.
PIDLIST_ABSOLUTE MakeIdList(const std::string& path) {
  size_t itemSize = sizeof(USHORT) + path.size() + 1;
  auto* p = static_cast<BYTE*>(std::calloc(1, itemSize + sizeof(USHORT)));
  USHORT cb = static_cast<USHORT>(itemSize);
  std::memcpy(p, &cb, sizeof cb);
  std::memcpy(p + sizeof(USHORT), path.c_str(), path.size() + 1);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(p);
}

struct FolderHost {
  std::string selection;
};

INT_PTR CALLBACK FolderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* host = reinterpret_cast<FolderHost*>(GetWindowLongPtrA(h, DWLP_USER));
  if (m == WM_INITDIALOG) {
    SetWindowLongPtrA(h, DWLP_USER, l);
    return FALSE;
  }
  // A non-zero wParam says that lParam is a path string, zero that it is an item list.
  if (m == BFFM_SETSELECTIONA && host && l) {
    char path[MAX_PATH] = {};
    if (w)
      std::snprintf(path, sizeof path, "%s", reinterpret_cast<LPCSTR>(l));
    else
      SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(l), path);
    host->selection = path;
    return TRUE;
  }
  return FALSE;
}

}  // namespace

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA info) {
  if (!info) return nullptr;
  FileDialogQuestion q;
  q.threadId = GetCurrentThreadId();
  q.flags = info->ulFlags;
  q.request.folder = true;
  q.request.owner = info->hwndOwner;
  q.request.title = info->lpszTitle ? info->lpszTitle : "";
  FolderHost host{CurrentFolder()};
  HWND dlg = CreateDialogIndirectParamA(nullptr, &kHostTemplate, info->hwndOwner, FolderProc,
                                        reinterpret_cast<LPARAM>(&host));
  // The callback can send BFFM_SETSELECTIONA to the dialog during this call, so the selection is
  // read afterwards.
  if (dlg && info->lpfn) info->lpfn(dlg, BFFM_INITIALIZED, 0, info->lParam);
  q.request.initialDir = host.selection;
  FileDialogAnswer a = Ask(q);
  if (dlg && IsWindow(dlg)) DestroyWindow(dlg);
  if (!a.ok) return nullptr;
  // Trailing separators are trimmed so that NameOf finds a name; the length limit of 3 keeps the
  // root "C:\" whole.
  std::string path = a.path;
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (info->pszDisplayName) {
    std::string name = NameOf(path);
    // A drive's root has no name part, so the whole path is shown.
    if (name.empty()) name = path;
    std::snprintf(info->pszDisplayName, MAX_PATH, "%s", name.c_str());
  }
  return MakeIdList(path);
}

BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR path) {
  if (!pidl || !path) return FALSE;
  USHORT cb;
  // Copied out bytewise, since an item list need not be aligned for a USHORT.
  std::memcpy(&cb, pidl, sizeof cb);
  // An item with no content beyond its size field holds no path, and the caller gets an empty
  // string.
  if (cb <= sizeof(USHORT)) {
    path[0] = 0;
    return FALSE;
  }
  std::snprintf(path, MAX_PATH, "%s", reinterpret_cast<const char*>(pidl) + sizeof(USHORT));
  return TRUE;
}

// Item lists come from calloc, so ILFree, CoTaskMemFree and the shell's IMalloc can each release
// them; the allocator must be changed in all of these together.
void WINAPI ILFree(LPITEMIDLIST pidl) { std::free(pidl); }
void WINAPI CoTaskMemFree(void* p) { std::free(p); }

namespace {

// One object each for the process, as the shell's are: references are not counted.
template <typename Interface>
struct ProcessObject : Interface {
  // No other interface is offered; the output is cleared so that a caller is not left with an old
  // pointer.
  HRESULT WINAPI QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return 1; }
  ULONG WINAPI Release() override { return 1; }
};

struct ShellMalloc final : ProcessObject<IMalloc> {
  // A size of zero asks for one byte, because malloc may answer zero with null, which would look
  // like a failure.
  void* WINAPI Alloc(SIZE_T size) override { return std::malloc(size ? size : 1); }
  void* WINAPI Realloc(void* p, SIZE_T size) override { return std::realloc(p, size ? size : 1); }
  void WINAPI Free(void* p) override { std::free(p); }
  // The C heap has no portable way to tell a block's size or owner, so this and DidAlloc answer
  // -1.
  SIZE_T WINAPI GetSize(void*) override { return SIZE_T(-1); }
  int WINAPI DidAlloc(void*) override { return -1; }
  void WINAPI HeapMinimize() override {}
};

struct DesktopFolder final : ProcessObject<IShellFolder> {
  HRESULT WINAPI ParseDisplayName(HWND, IBindCtx*, LPWSTR displayName, ULONG* eaten, PIDLIST_RELATIVE* pidl,
                                  ULONG* attributes) override {
    if (!pidl) return E_INVALIDARG;
    *pidl = nullptr;
    if (!displayName || !*displayName) return E_INVALIDARG;
    char path[MAX_PATH * 2] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, displayName, -1, path, sizeof path, nullptr, nullptr);
    if (n <= 0) return E_INVALIDARG;
    DWORD found = GetFileAttributesA(path);
    // Wraps the Win32 error as an HRESULT: error 2, file not found, becomes 0x80070002.
    if (found == INVALID_FILE_ATTRIBUTES) return HRESULT(0x80070000u | (GetLastError() & 0xFFFF));
    // n counts the terminator, which is not part of the parsed name.
    if (eaten) *eaten = ULONG(n - 1);
    // The caller passes in the attributes it asks about, and those that do not apply are cleared.
    if (attributes) *attributes &= (found & FILE_ATTRIBUTE_DIRECTORY) ? SFGAO_FOLDER | SFGAO_FILESYSTEM : SFGAO_FILESYSTEM;
    *pidl = MakeIdList(path);
    return S_OK;
  }
};

}  // namespace

HRESULT WINAPI SHGetMalloc(IMalloc** malloc) {
  // A single static object serves the whole process, so a caller's Release does not destroy it.
  static ShellMalloc shellMalloc;
  if (!malloc) return E_INVALIDARG;
  *malloc = &shellMalloc;
  return S_OK;
}

HRESULT WINAPI SHGetDesktopFolder(IShellFolder** folder) {
  static DesktopFolder desktop;
  if (!folder) return E_INVALIDARG;
  *folder = &desktop;
  return S_OK;
}
