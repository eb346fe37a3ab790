// "Pin View": a carrier board's I/O connectors as rows of pin buttons over the carrier's
// picture, with the signals of the module in one position of that carrier. Exported whole;
// no deliverable shows it, a plug-in may add it to a sheet as the library's other pages.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include "win32/types.h"

// The 128 pin buttons: the handler's number (three digits) and the button's index; the
// button's id is 8100 + index.
#define ORB_PIN_BUTTONS(X) \
  X(001, 0) X(002, 1) X(003, 2) X(004, 3) X(005, 4) X(006, 5) X(007, 6) X(008, 7) \
  X(009, 8) X(010, 9) X(011, 10) X(012, 11) X(013, 12) X(014, 13) X(015, 14) X(016, 15) \
  X(017, 16) X(018, 17) X(019, 18) X(020, 19) X(021, 20) X(022, 21) X(023, 22) X(024, 23) \
  X(025, 24) X(026, 25) X(027, 26) X(028, 27) X(029, 28) X(030, 29) X(031, 30) X(032, 31) \
  X(033, 32) X(034, 33) X(035, 34) X(036, 35) X(037, 36) X(038, 37) X(039, 38) X(040, 39) \
  X(041, 40) X(042, 41) X(043, 42) X(044, 43) X(045, 44) X(046, 45) X(047, 46) X(048, 47) \
  X(049, 48) X(050, 49) X(051, 50) X(052, 51) X(053, 52) X(054, 53) X(055, 54) X(056, 55) \
  X(057, 56) X(058, 57) X(059, 58) X(060, 59) X(061, 60) X(062, 61) X(063, 62) X(064, 63) \
  X(065, 64) X(066, 65) X(067, 66) X(068, 67) X(069, 68) X(070, 69) X(071, 70) X(072, 71) \
  X(073, 72) X(074, 73) X(075, 74) X(076, 75) X(077, 76) X(078, 77) X(079, 78) X(080, 79) \
  X(081, 80) X(082, 81) X(083, 82) X(084, 83) X(085, 84) X(086, 85) X(087, 86) X(088, 87) \
  X(089, 88) X(090, 89) X(091, 90) X(092, 91) X(093, 92) X(094, 93) X(095, 94) X(096, 95) \
  X(097, 96) X(098, 97) X(099, 98) X(100, 99) X(101, 100) X(102, 101) X(103, 102) X(104, 103) \
  X(105, 104) X(106, 105) X(107, 106) X(108, 107) X(109, 108) X(110, 109) X(111, 110) X(112, 111) \
  X(113, 112) X(114, 113) X(115, 114) X(116, 115) X(117, 116) X(118, 117) X(119, 118) X(120, 119) \
  X(121, 120) X(122, 121) X(123, 122) X(124, 123) X(125, 124) X(126, 125) X(127, 126) X(128, 127)

class KRT_EXPORT CProppageOrbPinView : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageOrbPinView)

 public:
  // Standard pins of a module, connections of a serial module.
  static constexpr int kPins = 40;
  static constexpr int kConnections = 8;

  // The dynamic-creation form: every number 0, so the page opens with "Unknown Boardtype".
  CProppageOrbPinView();
  CProppageOrbPinView(int subType, int boardType, int moduleType, int slot);
  // connections holds eight ints, the connection of serial channels 0 to 7 (1 RS232,
  // 2 RS422, 4 RS485, other none).
  CProppageOrbPinView(int subType, int boardType, int moduleType, int slot, int* connections);
  ~CProppageOrbPinView() override;

  CBitmap carrierPicture;
  CButton pinsGroup;
  CStatic pictureStatic;
  CComboBox channelCombo;
  int connectorChoice = 0;
  CBrush highlightBrush;
  int separatorX1 = 0;
  int separatorX2 = 0;
  int pinHighlighted[kPins] = {};
  int lastPin = -1;
  int pinMap[kPins] = {};
  int subType = 0;
  int boardType = 0;
  int slot = 0;
  int moduleType = 0;
  int connection[kConnections] = {};
  int infoIsMessage = 0;
  // The captions' font, made by the layout.
  CFont captionFont;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnPaint();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnSelchangeCmbChannel();
  afx_msg void OnDropdownCmbChannel();
  afx_msg void OnRadioSe();
  afx_msg void OnRadioDifferential();
#define ORB_PIN_DECLARE(number, index) afx_msg void OnMpin##number();
  ORB_PIN_BUTTONS(ORB_PIN_DECLARE)
#undef ORB_PIN_DECLARE

  // The carrier side: layouts, labels and pin maps of the carriers.
  void ORB238Positions();
  void ORB240Positions();
  void ORB243Positions();
  void ORB1536_1to3Positions();
  void ORB1536_4to6Positions();
  void SetORB238Texte();
  void SetORB240Texte();
  void SetORB243Texte();
  void SetORB1536_1to3Texte();
  void SetORB1536_4to6Texte();
  void ORB238ToStandard(int slot);
  void ORB240ToStandard(int slot);
  void ORB1536_1To3ToStandard(int slot);
  void ORB1536_4To6ToStandard(int slot);
  void ORB243DipToStandard();
  // Clears the marks and cuts the mapped buttons' labels back to the carrier's lines.
  void SetStandardvalues();
  // The first standard pin mapped to button id, else 0.
  int SearchMapPos(int id);
  void HidePinFunction();
  void PinClick(int id);
  // The info box: a pin's function (id -1: a message).
  void ShowPinFunc(int id, int channel, CString function);

  // The module side: channel lists.
  void Fillcombobox();
  void FillComboTA01();
  void FillComboTCOM(int channels);
  // Channel displays by item value.
  void ShowTD10Function(int item);
  void ShowTA07Function(int item);
  void ShowTA06Function(int item);
  void ShowTD12Function(int item);
  void ShowTA05Function(int item);
  void ShowTA01SEFunction(int item);
  void ShowTA01DIFFFunction(int item);
  void ShowTM02Function(int item);
  void ShowTO02O01Function(int item);
  void ShowTC01Function(int item);
  void ShowTF03Function(int item);
  void ShowTS09Function(int item);
  void ShowTS04Function(int item);
  void ShowTS10Function(int item);
  void ShowTF05Function(int item);
  void ShowTM01Function(int item);
  void ShowTD02D03DIO();
  void ShowTD01();
  // Their parts per channel.
  void ShowTD10AIN(int channel);
  void ShowTA07_SF(int channel);
  void ShowTA07_T(int channel);
  void ShowTA07_P(int channel);
  void ShowTA07_I(int channel);
  void ShowTA07_C(int channel);
  void ShowTA07_V(int channel);
  void ShowTA06_4FS(int channel);
  void ShowTA06_4T(int channel);
  void ShowTA06_4P(int channel);
  void ShowTA06_4IV(int channel);
  void ShowTD12Channel(int channel);
  void ShowTA05_4(int channel);
  void ShowTA01SEChannel(int channel);
  void ShowTA01DIFFChannel(int channel);
  void ShowTM02AIN(int channel);
  void ShowTM02AOUT(int channel);
  void ShowTM01AIN(int channel);
  void ShowTM01AOUT(int channel);
  void ShowTO02O01Pins(int channel);
  void ShowTC01INChannel(int channel);
  void ShowTC01OUTChannel(int channel);
  void ShowTF05Channel(int channel);
  void ShowTS04RS232Channel(int channel);
  void ShowTS04RS422Channel(int channel);
  void ShowTS04RS485Channel(int channel);
  void ShowTS10RS232Channel(int channel);
  void ShowTS10RS422Channel(int channel);
  void ShowTS10RS485Channel(int channel);
  void ShowTS09Channel(int channel);
  void ShowTS08_Channel(int entry);
  void ShowTF03Connector(int bus, int half);
  void ShowTM02DIO();
  void ShowTM01DIO();
  void ShowTF03SUB9();
  // Pin lookups: the function text of a standard pin (left empty when it has none).
  void FetchTD10FunctionText(int pin, CString& text);
  void FetchTA07FunctionText(int pin, CString& text);
  void FetchTA06FunctionText(int pin, CString& text);
  void FetchTD12FunctionText(int pin, CString& text);
  void FetchTA05FunctionText(int pin, CString& text);
  void FetchTA01SEFunctionText(int pin, CString& text);
  void FetchTA01DIFFFunctionText(int pin, CString& text);
  void FetchTD02D03FunctionText(int pin, CString& text);
  void FetchTX04FunctionText(int pin, CString& text);
  void FetchCPLDFunctionText(int pin, CString& text);
  void FetchTM02ANDTM01FunctionText(int pin, CString& text);
  void FetchTO05FunctionText(int pin, CString& text);
  void FetchTC01FunctionText(int pin, CString& text);
  void FetchTF04ModuleFunctionText(int pin, CString& text);
  void FetchTF04SUB9FunctionText(int pin, CString& text);
  void FetchTN02FunctionText(int pin, CString& text);
  void FetchTS04RS232FunctionText(int pin, CString& text);
  void FetchTS04RS422FunctionText(int pin, CString& text);
  void FetchTS04RS485FunctionText(int pin, CString& text);
  void FetchTS10RS232FunctionText(int pin, CString& text);
  void FetchTS10RS422FunctionText(int pin, CString& text);
  void FetchTS10RS485FunctionText(int pin, CString& text);
  void FetchTF05FunctionText(int pin, CString& text);
  void FetchORBP11FunctionText(int pin, CString& text);
  void FetchORBP12FunctionText(int pin, CString& text);
  void FetchSSIwithoutMFunctionText(int pin, CString& text);
  void FetchSSIMFunctionText(int pin, CString& text, int& channel);
  void FetchTC01Channelnumber(int pin, int& channel);
  void FetchTA01SEChannelnumber(int pin, int& channel);
  void FetchTA01DIFFChannelnumber(int pin, int& channel);

  DECLARE_MESSAGE_MAP()

 private:
  // A signal line at a pin offset from a channel's base pin.
  struct PinLine {
    int offset;
    const char* text;
  };
  void AppendLines(int base, const PinLine* lines, int count);
  template <int N>
  void AppendLines(int base, const PinLine (&lines)[N]) {
    AppendLines(base, lines, N);
  }
  using ChannelPart = void (CProppageOrbPinView::*)(int);
  // Item 1 shows channels 0 to count - 1, items 2 to count + 1 one channel each.
  void ForChannels(int item, int count, ChannelPart part);
  // The same for serial channels, each by its connection (1 RS232, 2 RS422, 4 RS485).
  void ForSerialChannels(int item, int count, ChannelPart rs232, ChannelPart rs422, ChannelPart rs485);
  // The radio buttons: the connection choice, the list refilled and its first entry shown.
  void ChooseConnector(int choice);
  // Runs the channel display of the module type for a list item; false when the type has
  // none.
  bool DisplayChannel(int item);
  // The function text and channel of a standard pin for the module type.
  void LookUpPin(int pin, CString& text, int& channel);
  // Marks a standard pin and appends a line to its label.
  void AppendLine(int pin, const CString& line);
  // Marks a standard pin and appends "GND" unless its label holds one already.
  void MarkGround(int pin);
  // The rectangle of a control in the page's client coordinates.
  CRect ItemRect(int id);
  void Place(int id, int x, int y, int width, int height);
  void ShowItem(int id, bool show);
  void SetItemText(int id, const CString& text);
  // Gives the six captions the caption font.
  void MakeCaptionFont();
};
