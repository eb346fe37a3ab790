// The pages of the serial-interface sheet.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>

#include "port_registry.h"
#include "portcfg_ids.h"

namespace portcfg {

// What the assistant knows of the interface, and its COM name, configuration and task.
class CPPageGeneral : public CPropertyPage {
 public:
  explicit CPPageGeneral(PortInterface& ifc);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  // Copies the user's choices into the record (nothing before the page was first shown).
  void SaveToInterface();

 private:
  void SetText(int id, const std::string& text);
  PortInterface& m_ifc;
};

// The driver's page: installs the interface's device, removes it, or removes the driver
// with all its devices.
class CPPageDriver : public CPropertyPage {
 public:
  explicit CPPageDriver(PortInterface& ifc);

  BOOL OnSetActive() override;

 protected:
  afx_msg void OnInstallDevice();
  afx_msg void OnRemoveDevice();
  afx_msg void OnRemoveDriver();
  DECLARE_MESSAGE_MAP()

 private:
  PortInterface& m_ifc;
};

}  // namespace portcfg
