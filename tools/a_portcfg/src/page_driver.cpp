// The Driver page: the device installed or removed, the driver removed with its devices.
#include "kernel_driver.h"
#include "portcfg_pages.h"

namespace portcfg {

BEGIN_MESSAGE_MAP(CPPageDriver, CPropertyPage)
ON_BN_CLICKED(IDC_DRIVER_INSTALL, OnInstallDevice)
ON_BN_CLICKED(IDC_DRIVER_REMOVE_DEVICE, OnRemoveDevice)
ON_BN_CLICKED(IDC_DRIVER_REMOVE_DRIVER, OnRemoveDriver)
END_MESSAGE_MAP()

CPPageDriver::CPPageDriver(PortInterface& ifc) : CPropertyPage(IDD_PAGE_DRIVER), m_ifc(ifc) {}

BOOL CPPageDriver::OnSetActive() {
  const uint32_t s = m_ifc.state;
  bool install = false, removeDevice = false;
  if ((s & kDriverOpen) && (s & kRegistryWritable)) {
    removeDevice = (s & kDriverKnowsDevice) != 0;
    // Off for a device the driver already knows when nothing has changed and no parameter is
    // wrong. If kChanged is set for such a device, the inner test fails and it can be installed
    // again.
    install = !((s & kDriverKnowsDevice) && !(s & (kChanged | kParameterError)));
  }
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_DRIVER_INSTALL), install);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_DRIVER_REMOVE_DEVICE), removeDevice);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_DRIVER_REMOVE_DRIVER), (s & kMayInstallDrivers) != 0);
  return CPropertyPage::OnSetActive();
}

void CPPageDriver::OnInstallDevice() { GetParent()->SendMessage(UM_INSTALL_DEVICE, PORTCFG_INSTALL_DEVICE, 0); }

void CPPageDriver::OnRemoveDevice() {
  // The running driver drops the device first, while the record still describes it; the registry
  // key goes afterwards.
  if (m_ifc.state & kDriverKnowsDevice) RemoveDeviceFromDriver(m_ifc);
  if (m_ifc.state & kDeviceKnown) DeleteDeviceKey(m_ifc);
  // Set before the message, because SendMessage returns only after the sheet has handled the
  // close.
  m_ifc.state |= kCloseQuietly;
  GetParent()->SendMessage(WM_CLOSE);
}

void CPPageDriver::OnRemoveDriver() {
  // MB_DEFBUTTON2 makes No the default, so pressing Enter removes nothing.
  if (MessageBox("Do you really want to\nremove the driver and\nall its devices?", kMessageTitle,
                 MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES) {
    if (RemoveKernelDriver(m_ifc))
      MessageBox("QVXCOM.SYS has been removed.\nPlease reboot your system!", kMessageTitle, MB_OK);
    else
      MessageBox("Failed to remove driver!", kMessageTitle, MB_OK);
  }
  m_ifc.state |= kCloseQuietly;
  GetParent()->SendMessage(WM_CLOSE);
}

}  // namespace portcfg
