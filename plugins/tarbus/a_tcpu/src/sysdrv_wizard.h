// The system-driver wizard: a selection page for a new driver, and one detail page per
// kind that writes its entry of the CPU module's table on Finish (Cancel changes nothing).
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

class CCpuModule;
struct SystemDriverEntry;

// Mode of a detail page.
enum : int { kSysdrvNew = 1, kSysdrvEdit = 2 };

// The Ethernet and WLAN host pages: the network module on the bus, its position on the
// target system and the driver's task.
class CProppageSysdrvHost : public CPropertyPage {
 public:
  CComboBox layerCombo;
  CComboBox slotCombo;
  CComboBox moduleCombo;
  UINT taskNumber = 0;
  BOOL niTask = FALSE;
  SystemDriverEntry* table = nullptr;
  CCpuModule* cpuModule = nullptr;
  int mode = kSysdrvNew;
  int entry = 0;
  int kind = 1;

 protected:
  CProppageSysdrvHost(UINT templateId, UINT defaultTask);
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;
  afx_msg void OnModuleChange();
  DECLARE_MESSAGE_MAP()

 private:
  static int FindData(CComboBox& combo, DWORD data);
  UINT defaultTask_;
};

class CProppageSysdrvEthhost : public CProppageSysdrvHost {
 public:
  CProppageSysdrvEthhost();
};

class CProppageSysdrvWlanHost : public CProppageSysdrvHost {
 public:
  CProppageSysdrvWlanHost();
};

class CProppageSysdrvIntdisp : public CPropertyPage {
 public:
  CProppageSysdrvIntdisp();

  UINT taskNumber = 0;
  SystemDriverEntry* table = nullptr;
  int mode = kSysdrvNew;
  int entry = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;
};

class CProppageSysdrvUsercmd : public CPropertyPage {
 public:
  CProppageSysdrvUsercmd();

  CEdit descriptionEdit;
  CEdit commandsEdit;
  SystemDriverEntry* table = nullptr;
  int mode = kSysdrvNew;
  int entry = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;
};

class CProppageSysdrvSelect : public CPropertyPage {
 public:
  CProppageSysdrvSelect();

  CComboBox kindCombo;
  CString explanation;
  CProppageSysdrvEthhost ethernetPage;
  CProppageSysdrvWlanHost wlanPage;
  CProppageSysdrvUsercmd userPage;
  CProppageSysdrvIntdisp interruptPage;
  SystemDriverEntry* table = nullptr;
  CCpuModule* cpuModule = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnWizardFinish() override;
  afx_msg void OnKindChange();
  DECLARE_MESSAGE_MAP()

 private:
  int SelectedKind();
};

namespace tcpu {

// The first entry not in use, or -1.
int FirstFreeEntry(const SystemDriverEntry* table);
// Line ends as an edit control shows them: CR LF, LF CR, a lone CR or LF each become CR LF.
CString WithCrLf(const CString& text);
// Runs the wizard modally over `parent`: a new driver for entry < 0, else that entry's
// detail page (nothing for a message MDD).
void RunDriverWizard(CWnd* parent, CCpuModule* module, int entry);

}  // namespace tcpu
