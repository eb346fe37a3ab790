// The TCP/IP Configuration page: the record read once at opening, the two addresses
// written back by Apply.
#include "proppage_tcpip.h"

#include "cpu_module.h"
#include "tcpu_resource.h"

IMPLEMENT_DYNCREATE(CProppageTcpipConfig, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageTcpipConfig, CPropertyPage)
ON_BN_CLICKED(IDC_TCPIP_APPLY, OnApplyButton)
END_MESSAGE_MAP()

CProppageTcpipConfig::CProppageTcpipConfig() : CPropertyPage(IDD_PROPPAGE_TCPIP) {}

void CProppageTcpipConfig::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TCPIP_APPLY, applyButton);
  DDX_Control(pDX, IDC_TCPIP_MASK, maskControl);
  DDX_Control(pDX, IDC_TCPIP_IP, ipControl);
}

BOOL CProppageTcpipConfig::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  DWORD ip = 0, mask = 0;
  if (cpuModule->ReadIpConfig(&ip, &mask) == 0) {
    ipControl.SetAddress(ip);
    maskControl.SetAddress(mask);
  } else {
    // The module's own box came first; nothing can be written from here on.
    AfxMessageBox("Error reading IP-Address and subnet mask", MB_OK);
    applyButton.EnableWindow(FALSE);
    ipControl.EnableWindow(FALSE);
    maskControl.EnableWindow(FALSE);
  }
  return TRUE;
}

void CProppageTcpipConfig::OnApplyButton() {
  DWORD ip = 0, mask = 0;  // empty fields count as 0
  ipControl.GetAddress(ip);
  maskControl.GetAddress(mask);
  if (cpuModule->WriteIpConfig(ip, mask) != 0) AfxMessageBox("Error setting IP-address and subnet mask", MB_OK);
}
