// The plug-in's application object, its slot tables, texts, boxes and filter: what every
// older-family module plug-in holds, with or without a module object.
#include "qvx_module/plugin_app.h"
#include "qvx_module/routines.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace {

CPluginApp* g_app = nullptr;  // each plug-in has its own copy of the framework

}  // namespace

BEGIN_MESSAGE_MAP(CPluginApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CPluginApp::CPluginApp(const qvxmod::PluginConstants& c) : constants(c) { g_app = this; }

CPluginApp& CPluginApp::Get() { return *g_app; }

BOOL CPluginApp::InitInstance() {
  if (registerResources_) registerResources_();
  for (int s = 0; s < qvxmod::kSlots; ++s) {
    slotOpen[s] = 0;
    slotWindow[s] = nullptr;
  }
  return CWinApp::InitInstance();
}

void CPluginApp::OnHelp() {
  if (constants.helpTopic) ShowHelpFile("krt32.chm", constants.helpTopic, 0);
}

CString CPluginApp::Text(UINT qvxmod::PluginStrings::*role) const {
  CString text;
  text.LoadString(constants.strings.*role);
  return text;
}

CString CPluginApp::SlotCaption(int slot, const CString& tail) const {
  CString caption = Text(&qvxmod::PluginStrings::slotWord);
  caption.AppendFormat(" %d: ", slot);
  return caption + tail;
}

void CPluginApp::Message(const CString& text) {
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION | (Get().constants.taskModalBoxes ? MB_TASKMODAL : 0u));
}

BOOL CPluginApp::FilterMessage(MSG* msg) { return qvxmod::FilterMessage(msg); }
