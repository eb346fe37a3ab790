// The shell's folder browser: SHBrowseForFolder and SHGetPathFromIDList. The display's
// native folder dialog when a display exists, else the file-dialog responder
// (user/dialog_files.h), else cancelled with a line on standard error. The shell's
// allocator (SHGetMalloc) frees what the shell returns; the desktop folder
// (SHGetDesktopFolder) parses a path into an item id list, as a folder browser's root.
#pragma once

#include "unknwn.h"
#include "winuser.h"

// An item id list holds one item here: the folder's Windows path.
typedef struct _SHITEMID {
  USHORT cb;
  BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef ITEMIDLIST* PIDLIST_RELATIVE;

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);

typedef struct _browseinfoA {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;
  LPSTR pszDisplayName;
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOA, *PBROWSEINFOA, *LPBROWSEINFOA, BROWSEINFO, *LPBROWSEINFO;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BIF_BROWSEFORCOMPUTER 0x00001000
#define BIF_BROWSEFORPRINTER 0x00002000
#define BIF_BROWSEINCLUDEFILES 0x00004000

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_VALIDATEFAILEDA 3
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONA (WM_USER + 102)
#define BFFM_SETSELECTION BFFM_SETSELECTIONA
#define BFFM_SETSTATUSTEXT BFFM_SETSTATUSTEXTA

#define SFGAO_FOLDER 0x20000000u
#define SFGAO_FILESYSTEM 0x40000000u

// The shell's task allocator: what it allocates, ILFree and CoTaskMemFree free, and back.
struct IMalloc : IUnknown {
  virtual void* WINAPI Alloc(SIZE_T size) = 0;
  virtual void* WINAPI Realloc(void* p, SIZE_T size) = 0;
  virtual void WINAPI Free(void* p) = 0;
  virtual SIZE_T WINAPI GetSize(void* p) = 0;
  virtual int WINAPI DidAlloc(void* p) = 0;
  virtual void WINAPI HeapMinimize() = 0;

 protected:
  ~IMalloc() = default;
};
typedef IMalloc* LPMALLOC;

struct IBindCtx;

// The desktop folder, with the one call made of it.
struct IShellFolder : IUnknown {
  // A path that exists ("C:\drivers") becomes a one-item id list that the caller frees
  // with the allocator; *eaten takes the characters read, *attributes (when given) keeps
  // the asked-for SFGAO_FOLDER and SFGAO_FILESYSTEM bits that apply. A path that does not
  // exist fails with HRESULT_FROM_WIN32 of ERROR_FILE_NOT_FOUND, an empty one with
  // E_INVALIDARG.
  virtual HRESULT WINAPI ParseDisplayName(HWND hwnd, IBindCtx* bindContext, LPWSTR displayName, ULONG* eaten,
                                          PIDLIST_RELATIVE* pidl, ULONG* attributes) = 0;

 protected:
  ~IShellFolder() = default;
};
typedef IShellFolder* LPSHELLFOLDER;

KRT_BEGIN_EXPORTS
HRESULT WINAPI SHGetMalloc(IMalloc** malloc);
HRESULT WINAPI SHGetDesktopFolder(IShellFolder** folder);
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA info);
BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR path);
void WINAPI ILFree(LPITEMIDLIST pidl);
void WINAPI CoTaskMemFree(void* p);
KRT_END_EXPORTS

#define SHBrowseForFolder SHBrowseForFolderA
#define SHGetPathFromIDList SHGetPathFromIDListA
