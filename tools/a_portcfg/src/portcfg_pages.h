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

}  // namespace portcfg
