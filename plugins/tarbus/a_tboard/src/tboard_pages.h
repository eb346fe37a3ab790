// a_tboard's own pages: the carrier's identity with its picture, the LED pages of the
// carrier types that have LEDs to switch, and the ORB-238's block diagram. Every page but
// the block diagram keeps the address of the sheet's carrier information, which outlives it.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include <cstddef>

#include "tarbus/carrier_info.h"

// The LED channel records, opened on the central chip's driver (all fields u16 but one).
#pragma pack(push, 2)
struct Orb2426LedRecord {  // the one LED of an ORB-242
  WORD format = 1;
  WORD kind = 0x0402;
  WORD first = 0;
  WORD last = 0;
  WORD flags = 0;
  DWORD reserved = 0;
  WORD reserved2 = 0;
  WORD readMode = 1;
  WORD writeMode = 1;
};
struct TwoLedRecord {  // one LED of an ORB-243 or ORB-244: 0 Link or LAN LED, 1 Power LED
  WORD format = 1;
  WORD kind = 0x0402;
  WORD first = 0;
  WORD last = 0;
  WORD flags = 0;
  WORD reserved = 0;
  WORD readMode = 1;
  WORD writeMode = 1;
};
struct Orb238LedRecord {  // the ORB-238's sixteen LEDs as one block
  WORD kind = 0x0402;
  WORD first = 0;
  WORD last = 15;
  WORD flags = 0;
  WORD readMode = 0;
  WORD writeMode = 0;
};
#pragma pack(pop)
static_assert(sizeof(Orb2426LedRecord) == 20 && offsetof(Orb2426LedRecord, reserved) == 10 &&
              offsetof(Orb2426LedRecord, reserved2) == 14 && offsetof(Orb2426LedRecord, writeMode) == 18);
static_assert(sizeof(TwoLedRecord) == 16 && offsetof(TwoLedRecord, first) == 4 && offsetof(TwoLedRecord, writeMode) == 14);
static_assert(sizeof(Orb238LedRecord) == 12 && offsetof(Orb238LedRecord, last) == 4 &&
              offsetof(Orb238LedRecord, writeMode) == 10);

// "General": the central chip's identity beside the carrier's picture.
class CProppageGeneralBoard : public CPropertyPage {
 public:
  explicit CProppageGeneralBoard(CCarrierInfo* info);
  ~CProppageGeneralBoard() override;

  CCarrierInfo* carrierInfo;
  CBitmap picture;

 protected:
  BOOL OnInitDialog() override;
  // Puts `bitmap` (or nothing) into the picture control and frees what it held before
  // when that was not ours.
  void ShowPicture(HBITMAP bitmap);
};

// "LED" of an ORB-242: one toggle for the carrier's LED.
class CProppageORB2426LED : public CPropertyPage {
 public:
  explicit CProppageORB2426LED(CCarrierInfo* info);
  ~CProppageORB2426LED() override;

  CCarrierInfo* carrierInfo;
  DWORD channel = 0;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnLedClicked();
  DECLARE_MESSAGE_MAP()
};

// "LED" of an ORB-243 or ORB-244: toggles for the Link (or LAN) LED and the Power LED,
// each on its own channel, reopened on every click.
class CProppageTwoLed : public CPropertyPage {
 public:
  CProppageTwoLed(UINT templateId, CCarrierInfo* info);
  ~CProppageTwoLed() override;

  CCarrierInfo* carrierInfo;
  DWORD channels[2] = {0, 0};

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnLinkClicked();
  afx_msg void OnPowerClicked();
  void Switch(int led, int button);
  DECLARE_MESSAGE_MAP()
};

class CProppageORB243LED : public CProppageTwoLed {
 public:
  explicit CProppageORB243LED(CCarrierInfo* info);
};

class CProppageORB244LED : public CProppageTwoLed {
 public:
  explicit CProppageORB244LED(CCarrierInfo* info);
};

// "LED" of an ORB-238: sixteen check boxes, written as one block of LED states.
class CProppageORB238LED : public CPropertyPage {
 public:
  explicit CProppageORB238LED(CCarrierInfo* info);
  ~CProppageORB238LED() override;

  CCarrierInfo* carrierInfo;
  BYTE ledStates[16] = {};  // one byte per LED, box order: 2 on, 0 off
  DWORD channel = 0;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnLedClicked(UINT id);
  DECLARE_MESSAGE_MAP()
};

// "Block": the ORB-238's block diagram.
class CProppageORB238Block : public CPropertyPage {
 public:
  CProppageORB238Block();
  ~CProppageORB238Block() override;

  CBitmap picture;

 protected:
  BOOL OnInitDialog() override;
};

// "LED" of an ORB-1536: the board LED, switched through the board itself.
class CProppageORB1536LED : public CPropertyPage {
 public:
  explicit CProppageORB1536LED(CCarrierInfo* info);

  CCarrierInfo* carrierInfo;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnLedClicked();
  DECLARE_MESSAGE_MAP()
};
