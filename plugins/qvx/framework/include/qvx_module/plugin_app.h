// The application object of an older-family module plug-in and the library's constants.
// A plug-in is its constants record, its module part (a CSlotModule with its dialogs) and
// one line that defines its two exports:
//
//   QVX_MODULE_PLUGIN(a_v39, kV39Plugin, CV39Module)
//
// gives a_v39_start (the entry KRT32 calls for a slot) and a_v39_filter_msg (the library's
// pre-translation, which gives its modeless dialogs their keys in KRT32's loop).
//
// A plug-in without a module object (no EEPROM, no child dialogs) takes only the application
// object, its slot tables and the filter: it constructs CPluginApp without a factory, links
// qvx_plugin_app alone and writes its own entry.
#pragma once

#include <afxwin.h>

#include "qvx_module/module_ids.h"
#include "qvx_module/slot_module.h"
#include "win32/export.h"

namespace qvxmod {

constexpr int kSlots = 11;  // slots 0 to 10

// The library's texts by role: ids in its own string table.
struct PluginStrings {
  UINT slotWord;          // "Slot", "Tile-Bay"
  UINT modelName;         // "V-39"
  UINT errorTitle;        // "Error V-39"
  UINT assistantTitle;    // "V-39 Assistant"
  UINT description;       // the module's feature list
  UINT configTitle;       // "V-39 Configuration from "
  UINT ioTitle;           // "V-39 Input"
  UINT transferQuestion;  // "Do you want to transfer this configuration into module EEPROM?"
  UINT fileNotOpened;     // "File could not be opened!"
  UINT fileError;         // "File error!"
  UINT notConfigFile;     // "This file is not a correct configuration file!"
  UINT closeWindows;      // "Please close windows before Reset MDD."
  UINT openChannels;      // "There are opened MDD channels!\r\nPlease close all opened channels."
  UINT inOutButton;       // the input/output button's text; 0 keeps "In&put"
  // The installation's refusals; 0 keeps the framework's texts.
  UINT notInstalled;      // "MDD could not be installed!"
  UINT anotherProgram;    // another program holds the slot's task
};

struct PluginConstants {
  const char* eepromKey;  // "[0027]"
  const char* mddFile;    // "QV8D2700.LIB"
  WORD program;           // the driver's program number
  const char* helpTopic;  // "krt32_help_v39.htm"
  BYTE readFirst, readLast;  // the EEPROM words read
  EepromWrite write;         // the EEPROM words written on OK, and how
  UINT timerMs;              // the input dialog's polling period; 0: no timer
  PluginStrings strings;
  const DialogIds* ids = nullptr;  // the plug-in's template ids; null: the framework's
  bool taskModalBoxes = true;      // the library's own message boxes are task-modal
  bool eepromAtEntry = false;      // the entry reads and decodes the EEPROM image
};

}  // namespace qvxmod

class CPluginApp : public CWinApp {
 public:
  using ModuleFactory = CSlotModule* (*)();
  CPluginApp(const qvxmod::PluginConstants& constants, ModuleFactory factory);
  // The form without a module factory: Start is not used, no framework template is
  // registered, and a constants record without a help topic has no help command.
  explicit CPluginApp(const qvxmod::PluginConstants& constants);

  // The plug-in's one application object.
  static CPluginApp& Get();

  BYTE slotOpen[qvxmod::kSlots] = {};
  HWND slotWindow[qvxmod::kSlots] = {};

  const qvxmod::PluginConstants& constants;

  BOOL InitInstance() override;
  // The plug-in has no main window: a window it makes without a parent has no owner
  // (not the caller's active window).
  CWnd* GetMainWnd() override { return m_pMainWnd; }

  // The entry of the module form: the slot's main dialog (the open one, or a new one once
  // the driver is installed), or 0. Runs under the library's module state.
  HWND Start(int slot, const char* mddDir);
  // The library's pre-translation of a message of the caller's loop.
  static BOOL FilterMessage(MSG* msg);

  // A text of the library's string table by role.
  CString Text(UINT qvxmod::PluginStrings::*role) const;
  // The ids of the library's dialogs and common controls.
  const qvxmod::DialogIds& Ids() const { return constants.ids ? *constants.ids : qvxmod::kFrameworkIds; }
  // The slot word, the slot number formatted with " %d: ", then `tail`.
  CString SlotCaption(int slot, const CString& tail) const;
  // One of the library's own messages: exclamation icon, its title, task-modal when its
  // constants say so.
  static void Message(const CString& text);

 protected:
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  ModuleFactory factory_ = nullptr;
  void (*registerResources_)() = nullptr;  // the framework's templates, for the module form
};

// (Through a second macro, so that a token given by a macro is expanded first.)
#define QVX_MODULE_PLUGIN(token, constants, Module) QVX_MODULE_PLUGIN_(token, constants, Module)
#define QVX_MODULE_PLUGIN_(token, constants, Module)                                                       \
  namespace {                                                                                              \
  CSlotModule* token##_new_module() { return new Module; }                                                 \
  CPluginApp token##_app(constants, &token##_new_module);                                                  \
  }                                                                                                        \
  KRT_API HWND WINAPI token##_start(WORD, int slot, const char* mddDir, int, int) {                        \
    return token##_app.Start(slot, mddDir);                                                                \
  }                                                                                                        \
  KRT_API BOOL WINAPI token##_filter_msg(MSG* msg) { return CPluginApp::FilterMessage(msg); }
