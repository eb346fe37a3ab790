// The frame of a Tarbus module plug-in: its application object, its modeless property
// sheet over one module context with a_tmodule's pages, its two exports, and the channel
// handles of the contexts.
//
// A plug-in is its sheet class (a TarbusSheet over its CModuleContext, with its own and
// expert pages) and one line that defines the application object and the exports:
//
//   TARBUS_MODULE_PLUGIN(a_ta06, CPropsheetTA06, IDI_SHEET)
//
// gives a_ta06 (the entry KRT32 calls for the module) and a_ta06_filter_msg (the library's
// pre-translation, which gives its sheets their dialog keys in KRT32's loop).
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include <vector>

#include "module_info.h"
#include "orbw32.h"
#include "win32/export.h"

class CProppageGeneral;
class CProppageEeprom;
class CProppageEepromUser;
class CProppagePerformance;

// The plug-in's one application object: the big icon of its sheets, loaded at start.
class CTarbusPluginApp : public CWinApp {
 public:
  explicit CTarbusPluginApp(UINT iconId);

  static CTarbusPluginApp& Get();

  BOOL InitInstance() override;

  HICON sheetIcon = nullptr;
  const UINT iconId;
};

namespace tarbus {

// Where the sheet's module identification stands among its construction steps.
enum class Identify { kBeforePages, kAfterOwnPages, kAfterAllPages };

// What a plug-in's sheet differs in.
struct SheetRow {
  DWORD style;            // window style of the modeless sheet
  Identify identify;
  bool asksUserLevel;     // expert pages (and Performance) only at the supervisor levels
  bool performance;       // a_tmodule's Performance page after the expert pages
};

// The library's pre-translation of a message of the host's loop, under the library's
// module state; 0 for a null message.
BOOL FilterMessage(MSG* msg);

// The window that the host's calling thread has as its main window (KRT32's main frame);
// taken before the entry switches to the library's module state.
HWND CallerMainWindow();

// Channel handles of a module context: 0 is closed. OpenChannel closes an open handle
// first, then opens the record on `driver`; CloseChannel leaves the handle 0 whatever the
// driver answered (it calls the driver only for a handle that is not 0). Both return the
// driver's code.
WORD OpenChannel(DWORD driver, DWORD size, const void* record, DWORD* handle,
                 OrbChannelCallback callback = nullptr, void* user = nullptr);
WORD CloseChannel(DWORD* handle);
// Closes every handle of the list that is not 0 (a context's destructor).
void CloseChannels(DWORD* handles, size_t count);

}  // namespace tarbus

// The frame's part of every module sheet: the context, a_tmodule's pages, the plug-in's
// pages, and the sheet's end. A plug-in's sheet derives from TarbusSheet<its context> and
// calls Build at the end of its constructor.
class CTarbusSheet : public CPropertySheet {
  DECLARE_DYNAMIC(CTarbusSheet)

 public:
  ~CTarbusSheet() override;

  CProppageGeneral* generalPage = nullptr;
  CProppageEeprom* eepromPage = nullptr;
  CProppageEepromUser* eepromUserPage = nullptr;
  CProppagePerformance* performancePage = nullptr;

  // The module object every page points to.
  virtual CModuleInfo* Context() const = 0;

 protected:
  CTarbusSheet();

  // Constructor steps after the base: the context with its position, identification,
  // pages by the row, title, the modeless window owned by the opening parent and its big
  // icon. When the window could not be made, GetSafeHwnd() stays null and the caller
  // deletes the sheet.
  void Build(const tarbus::SheetRow& row, DWORD board, DWORD boardType, DWORD slot, DWORD layer);

  virtual void NewContext() = 0;
  virtual void DeleteContext() = 0;
  // The plug-in's own pages, in tab order (through AddOwnedPage).
  virtual void AddOwnPages() = 0;
  // Its expert pages, added at the supervisor levels only.
  virtual void AddExpertPages() {}

  // Deletes every page the sheet created (before the context they point to).
  void DeletePages();

  // Adds a page the sheet then owns; a caption replaces the template's as the tab's title.
  void AddOwnedPage(CPropertyPage* page, const char* caption = nullptr);

  afx_msg void OnClose();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<CPropertyPage*> ownedPages_;
  bool created_ = false;  // from then on the window's end frees the sheet
};

// A sheet over the plug-in's module context class.
template <class ModuleContext>
class TarbusSheet : public CTarbusSheet {
 public:
  // The pages first, then the context they point to.
  ~TarbusSheet() override {
    DeletePages();
    DeleteContext();
  }

  ModuleContext* context = nullptr;
  CModuleInfo* Context() const override { return context; }

 protected:
  void NewContext() override { context = new ModuleContext; }
  void DeleteContext() override {
    delete context;
    context = nullptr;
  }
};

namespace tarbus {

// The parent that Build gives the sheet being opened on this thread.
void SetOpeningParent(HWND parent);
HWND OpeningParent();

// The entry's body: a new sheet for the module at (board, slot, layer) owned by `parent`;
// its window, or 0 when it could not be allocated or its window not be made (the sheet is
// then freed). No exception leaves it: the host would get none.
template <class Sheet>
HWND OpenSheet(HWND parent, DWORD board, DWORD boardType, DWORD slot, DWORD layer) {
  SetOpeningParent(parent);
  Sheet* sheet = nullptr;
  try {
    sheet = new Sheet(WORD(board), boardType, WORD(slot), WORD(layer));
  } catch (...) {
    sheet = nullptr;
  }
  SetOpeningParent(nullptr);
  if (!sheet) return nullptr;
  HWND hwnd = sheet->GetSafeHwnd();
  if (!hwnd) delete sheet;  // no window, so no PostNcDestroy frees it
  return hwnd;
}

}  // namespace tarbus

// (Through a second macro, so that a token given by a macro is expanded first.)
#define TARBUS_MODULE_PLUGIN(token, Sheet, iconId) TARBUS_MODULE_PLUGIN_(token, Sheet, iconId)
#define TARBUS_MODULE_PLUGIN_(token, Sheet, iconId)                                                    \
  namespace {                                                                                          \
  CTarbusPluginApp token##_app(iconId);                                                                \
  }                                                                                                    \
  KRT_API HWND WINAPI token(DWORD board, DWORD boardType, DWORD slot, DWORD layer, DWORD, DWORD) {    \
    const HWND parent = tarbus::CallerMainWindow();                                                    \
    AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                       \
    return tarbus::OpenSheet<Sheet>(parent, board, boardType, slot, layer);                            \
  }                                                                                                    \
  KRT_API BOOL WINAPI token##_filter_msg(MSG* msg) { return tarbus::FilterMessage(msg); }
