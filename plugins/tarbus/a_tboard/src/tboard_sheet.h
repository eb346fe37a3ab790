// The carrier sheet: the modeless property sheet that a_tboard opens for a carrier's
// central chip, over one CCarrierInfo that it owns with its pages.
#pragma once

#include <afxdlgs.h>

#include "tarbus/carrier_info.h"

class CProppageEeprom;
class CProppageGeneralBoard;
class CProppageORB1536LED;
class CProppageORB238LED;
class CProppageORB238Block;
class CProppageORB2426LED;
class CProppageORB243LED;
class CProppageORB244LED;

class CPropsheetTBoard : public CPropertySheet {
 public:
  // The sheet of the carrier of `carrierType` whose central chip sits at `slot` on `board`
  // (the layer is not used). When the carrier type is not served or its board information
  // fails, the error box shows and no window is made: GetSafeHwnd() stays null and the
  // caller deletes the sheet.
  CPropsheetTBoard(WORD board, DWORD carrierType, WORD slot, WORD layer);
  ~CPropsheetTBoard() override;

  CCarrierInfo* carrierInfo = nullptr;
  CProppageGeneralBoard* generalPage = nullptr;
  CProppageEeprom* eepromPage = nullptr;
  CProppageORB1536LED* orb1536LedPage = nullptr;
  CProppageORB238LED* orb238LedPage = nullptr;
  CProppageORB238Block* orb238BlockPage = nullptr;
  CProppageORB2426LED* orb2426LedPage = nullptr;
  CProppageORB243LED* orb243LedPage = nullptr;
  CProppageORB244LED* orb244LedPage = nullptr;

 protected:
  afx_msg void OnClose();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  bool created_ = false;  // from then on the window's end frees the sheet
};
