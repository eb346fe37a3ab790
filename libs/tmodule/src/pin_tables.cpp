// The pin view page, module side: per module type the channel list, the channel displays
// (which standard pins an entry marks and the signal line it adds to their labels) and the
// pin lookups (function text and channel of one standard pin). Pins are standard pins 1 to
// 40; the page's pin map turns them into the carrier's buttons.
#include <afxwin.h>

#include "pin_view.h"
#include "pin_view_resource.h"

namespace {

// A function text per standard pin (index pin - 1); null: none.
using PinTexts = const char* const[40];

// Turns a pin counted from 1 into an index and answers null for a pin outside 1 to 40. Tables with
// fewer than 40 texts are filled up with null, so they can be asked for the upper pins too.
const char* TextAt(const PinTexts& texts, int pin) { return pin >= 1 && pin <= 40 ? texts[pin - 1] : nullptr; }

// A null text leaves the caller's string alone. The lookups rely on this: a pin without a function
// keeps whatever text was passed in.
void SetText(CString& text, const char* value) {
  if (value) text = value;
}

// A text at an offset from a base pin (offsets 1 to 10).
using OffsetTexts = const char* const[11];

// Index 0 of an offset table is a filler, so offsets match pins counted from 1. Offsets outside 1
// to 10 give null, which lets callers pass a plain difference of pins without checking it first.
const char* OffsetText(const OffsetTexts& texts, int offset) {
  return offset >= 1 && offset <= 10 ? texts[offset] : nullptr;
}

// Type 36 modules of these sub types have 8 channels in a group instead of 10, so the last 8 pins,
// 33 to 40, are unused.
bool SubTypes5To8(int subType) { return subType >= 5 && subType <= 8; }

// T-A07 (type 20): channels at base pins 0, 10, 22, 33, texts by sub type.
constexpr int kTa07Base[4] = {0, 10, 22, 33};
const OffsetTexts kTa07Sf = {nullptr, nullptr, "Ref+", "IN +", "IN -", "Ref-", nullptr, "GND"};
const OffsetTexts kTa07T = {nullptr, nullptr, nullptr, "IN 0", nullptr, "IN 1", nullptr, "GND"};
const OffsetTexts kTa07P = {nullptr, nullptr, nullptr, "IN +", "IN -", "Ref-", nullptr, "GND"};
const OffsetTexts kTa07I = {nullptr, nullptr, nullptr, "IN +", nullptr, nullptr, nullptr, "GND"};
const OffsetTexts kTa07C = {nullptr, nullptr, nullptr, "IN +", "IN -", nullptr, nullptr, "GND"};
const OffsetTexts kTa07V = {nullptr, nullptr, nullptr, "IN -", "IN +", nullptr, nullptr, "GND"};

// Null marks a sub type without texts, and the caller must test for it. ShowTA07Function makes the
// same choice for the display, so a new sub type has to be added in both places.
const OffsetTexts* Ta07Texts(int subType) {
  switch (subType) {
    case 0: case 6: return &kTa07Sf;
    case 1: return &kTa07T;
    case 2: case 7: return &kTa07P;
    case 3: return &kTa07I;
    case 4: return &kTa07C;
    case 5: return &kTa07V;
    default: return nullptr;
  }
}

// T-A06 (type 21): channels at base 10c.
const OffsetTexts kTa06Fs = {nullptr, nullptr, "FS", "IN-0", "IN-1", "ZS", "GND", nullptr, nullptr, nullptr, "GND"};
const OffsetTexts kTa06T = {nullptr, nullptr, nullptr, "IN-0", "IN-1", nullptr, "GND", nullptr, nullptr, nullptr, "GND"};
const OffsetTexts kTa06P = {nullptr, nullptr, nullptr, "IN-0", "IN-1", "ZS", "GND", nullptr, nullptr, nullptr, "GND"};
const OffsetTexts kTa06Iv = {nullptr, nullptr, nullptr, "IN+", "IN-", nullptr, "GND", nullptr, nullptr, nullptr, "GND"};

// T-A05 (type 32): base 10c.
const OffsetTexts kTa05 = {nullptr, "GND", "GND", "GND", "+", "GND", "-", "GND", nullptr, "GND", "GND"};

// T-D10 (type 16): base 5c.
const char* const kTd10[5] = {"A_NC", "A_NO", "A_C", "B_C", "B_NC"};

// T-X04 (type 42).
const PinTexts kTx04 = {"GND",   "GND",   "TA",    nullptr, "INT-1", "INT-7",    "INT-4",  "INT-3",
                        "BD0",   "BD1",   "BD2",   "BD3",   "BD4",   "BD5",      "BD6",    "BD7",
                        "BA0",   "BA1",   "BA2",   "BA3",   "BA4",   "BA5",      "BA6",    nullptr,
                        "DIR",   "/WE",   "/RE",   "/LI",   "WDI",   "CLK",      "VB",     "CHECKOUT",
                        "WDST",  "CHECKIN", "PINA35", "PINA36", "PINA37", "PINA38", "PINA39", "GND"};

// T-M02 and T-M01 (types 44, 45, 112): pins 1 to 10 (21 to 30 alike).
const char* const kTm0xFirstTen[10] = {"+", "-", "GND", "+", "-", "GND", "OUT", "GND", "OUT", "GND"};
// Indexed by channel, then by the order +, -, GND. Channels 0 and 1 sit in the first ten pins,
// channels 2 and 3 twenty pins higher; Tm0xChannel is the reverse of this table and the next.
constexpr int kTm02AinPins[4][3] = {{1, 2, 3}, {4, 5, 6}, {21, 22, 23}, {24, 25, 26}};
constexpr int kTm02AoutPins[4][2] = {{7, 8}, {9, 10}, {27, 28}, {29, 30}};

// Inputs and outputs are numbered separately, so pins 1 to 3 and pins 7 and 8 both give channel 0.
// A pin that belongs to no analog channel, such as 11 or 20, gives -1.
int Tm0xChannel(int pin) {
  if ((pin >= 1 && pin <= 3) || (pin >= 7 && pin <= 8)) return 0;
  if ((pin >= 4 && pin <= 6) || (pin >= 9 && pin <= 10)) return 1;
  if ((pin >= 21 && pin <= 23) || (pin >= 27 && pin <= 28)) return 2;
  if ((pin >= 24 && pin <= 26) || (pin >= 29 && pin <= 30)) return 3;
  return -1;
}

// Analog outputs (type 50): base 10c; pins 7 and 8 are shared by the channels.
const OffsetTexts kTo0xDisplay = {nullptr, "GND", nullptr, "GND", "BIP\nOUT", "GND", "UNI\nOUT", nullptr, nullptr,
                                  "REF\nEXT", "GND"};
// Unlike the display table, this one holds texts at offsets 2, 7 and 8, which don't apply to all
// sub types or channels. FetchTO05FunctionText filters them before it looks here.
const OffsetTexts kTo0xLookup = {nullptr, "GND", "IOUT", "GND", "BIPOUT", "GND", "UNIOUT", "GND", "TRIG", "REFEXT", "GND"};

// CAN module (type 58): the module connector (base 10 bus + 20 half) and the D-sub.
const OffsetTexts kTf03Connector = {nullptr, "GND", "CAN\n-L", "CAN\n-H", "GND", "12V out", "7-24V\nin", "1.5V out",
                                    "shield"};
const OffsetTexts kTf04Module = {nullptr, "GND", "CAN-L", "CAN-H", "GND", "12V out", "7-24V in", "5V out", "shield"};
const OffsetTexts kTf03Sub9 = {nullptr, nullptr, "CAN\n-L", "GND", "7-24V\nin", "shield", "GND", "CAN\n-H", "12V out",
                               "1.5V out"};
const OffsetTexts kTf04Sub9 = {nullptr, nullptr, "CAN-L", "GND", "7-24V in", "shield", "GND", "CAN-H", "12V out",
                               "1.5V out"};

// SSI modules (types 68 to 70).
const PinTexts kSsiM = {"CLK+",     "CLK-",     "DATA+",    "DATA-",    "GND",      "CLK+",     "CLK-",
                        "DATA+",    "DATA-",    "GND",      "RS422in+", "Rs422in-", "RS422in+", "RS422in-",
                        "GND",      "RS422in+", "RS422in-", "RS422in+", "RS422in-", "GND"};
// Parallel to kSsiM by index. Ground pins have -1, and the RS422 inputs count on from the two SSI
// channels: pins 11 and 12 are channel 2, the same pair as entry 0 in kTs08EntryPins.
constexpr int kSsiMChannel[20] = {0, 0, 0, 0, -1, 1, 1, 1, 1, -1, 2, 2, 3, 3, -1, 4, 4, 5, 5, -1};
const PinTexts kSsiWithoutM = {"CLK+", "CLK-", "DATA+", "DATA-", "GND", "CLK+", "CLK-", "DATA+", "DATA-", "GND",
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "GND",
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "GND"};
constexpr int kTs08EntryPins[4][2] = {{11, 12}, {13, 14}, {16, 17}, {18, 19}};

// Ethernet modules (types 81, 100).
const PinTexts kTn02 = {"TD+",     "TD-", "RD+", "RD-", "Screening", "+3.3V", "LAN-LED", "LINK-LED", "HC1-LED", "GND",
                        nullptr,   nullptr, nullptr, nullptr, "GND", nullptr, nullptr, nullptr, nullptr, "GND",
                        nullptr,   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "GND", nullptr,
                        nullptr,   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "GND"};

// T-S04 (type 82): RS232 pins of channels 0 to 3 (channel 1 repeats 0 at +5, 3 repeats 2
// at +10), RS422 and RS485 of channels 0 and 1 at base 10 + 5c.
const PinTexts kTs04Rs232 = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "GND",
                             "RCV",   "RTS",   "TMT",   "CTS",   "GND",   "RCV",   "RTS",   "TMT",   "CTS",   "GND",
                             "DCD",   "DSR",   "RCV",   "RTS",   "TMT",   "CTS",   "DTR",   "Ri",    "GND",   nullptr,
                             "DCD",   "DSR",   "RCV",   "RTS",   "TMT",   "CTS",   "DTR",   "Ri",    "GND",   nullptr};
const PinTexts kTs04Rs422 = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "GND",
                             "IN+",   "OUT+",  "OUT-",  "IN-",   "GND",   "IN+",   "OUT+",  "OUT-",  "IN-",   "GND"};
const PinTexts kTs04Rs485 = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "GND",
                             nullptr, "DATA+", "DATA-", nullptr, "GND",   nullptr, "DATA+", "DATA-", nullptr, "GND"};
const OffsetTexts kTs04Rs422Display = {nullptr, "IN+", "OUT+", "OUT-", "IN-", "GND"};
const OffsetTexts kTs04Rs485Display = {nullptr, nullptr, "DA\nTA+", "DA\nTA-", nullptr, "GND"};

// Pins 1 to 10 also answer 0, so the result can index the connections straight away; LookUpPin
// sets the channel of the shared pin 10 to -1 afterwards.
int Ts04Channel(int pin) { return pin <= 15 ? 0 : pin <= 20 ? 1 : pin <= 30 ? 2 : 3; }

// T-S02 (type 88): base 5c.
const OffsetTexts kTs10Rs232 = {nullptr, "RCV", "RTS", "TMT", "CTS", "GND"};
const OffsetTexts kTs10Rs422 = {nullptr, "RCV+", "tmt+", "TMT-", "RCV-"};
const OffsetTexts kTs10Rs485 = {nullptr, nullptr, "Rcv+\nTmt+", "Rcv-\nTmt-"};
// These lookup tables start at index 0 and are read with (pin - 1) % 5, while the display tables
// above start at offset 1. A changed signal has to be entered in both.
const char* const kTs10Rs232Lookup[5] = {"RCV", "RTS", "TMT", "CTS", "GND"};
const char* const kTs10Rs422Lookup[5] = {"RCV+", "TMT+", "TMT-", "RCV-", nullptr};
const char* const kTs10Rs485Lookup[5] = {nullptr, "RCV+/TMT+", "RCV-/TMT-", nullptr, nullptr};

// PROFIBUS slaves (type 91): base 10c.
const OffsetTexts kTf05Display = {nullptr, "DPPE", "DP5V", nullptr, nullptr, "DPB", "DPA", "DP\nRTS", nullptr, "DP\nGND"};
const OffsetTexts kTf05Lookup = {nullptr, "DPPE", "DP5V", nullptr, nullptr, "DPB", "DPA", "DPRTS", nullptr, "DPGND"};

// The CPU modules' connector 5 (pins 1 to 9).
const char* const kOrbP11[10] = {nullptr, "DCD", "DSR", "RCV", "RTS", "TMT", "CTS", nullptr, "Ri", "GND"};
const char* const kOrbP12[10] = {nullptr, "TD+", "TD-", "RD+", "RD-", "GND", "RCV", nullptr, "RTS", "CTS"};

}  // namespace

// ---- Shared steps ----

void CProppageOrbPinView::AppendLine(int pin, const CString& line) {
  // Pins outside the map are dropped here, so callers may compute pin numbers without checking
  // them. The highlight is set before the button is looked up, and thus also for a pin that has no
  // button.
  if (pin < 1 || pin > kPins) return;
  pinHighlighted[pin - 1] = 1;
  CWnd* button = pinMap[pin - 1] ? GetDlgItem(pinMap[pin - 1]) : nullptr;
  if (!button) return;
  CString text;
  button->GetWindowText(text);
  CString label;
  // The new line goes below the label already there: "3" and "CLK+" give "3" over "CLK+". Calls
  // add up, so appending to the same pin twice shows two lines.
  label.Format("%s\n%s", text, line);
  button->SetWindowText(label);
}

// Adds GND at most once. Several channels share ground pins, and plain AppendLine would add
// another line for each channel shown.
void CProppageOrbPinView::MarkGround(int pin) {
  if (pin < 1 || pin > kPins) return;
  pinHighlighted[pin - 1] = 1;
  CWnd* button = pinMap[pin - 1] ? GetDlgItem(pinMap[pin - 1]) : nullptr;
  if (!button) return;
  CString text;
  button->GetWindowText(text);
  // A label that already has its GND is written back unchanged, which makes the button draw again
  // now that its mark is set.
  if (text.Find("GND") < 0) AppendLine(pin, "GND");
  else button->SetWindowText(text);
}

// The offsets count from 1, so base is the pin before the group: base 4 with offset 1 marks pin 5.
void CProppageOrbPinView::AppendLines(int base, const PinLine* lines, int count) {
  for (int i = 0; i < count; ++i) AppendLine(base + lines[i].offset, lines[i].text);
}

// Picks the display step by each channel's own connection code, 1 for RS232, 2 for RS422 and 4 for
// RS485. Channels shown together can therefore differ, and one with another code shows nothing.
void CProppageOrbPinView::ForSerialChannels(int item, int count, ChannelPart rs232, ChannelPart rs422,
                                            ChannelPart rs485) {
  auto part = [&](int channel) {
    switch (connection[channel]) {
      case 1: (this->*rs232)(channel); break;
      case 2: (this->*rs422)(channel); break;
      case 4: (this->*rs485)(channel); break;
      default: break;
    }
  };
  // Item 1 stands for all channels and item c + 2 for channel c, as the lists are filled. Item 0
  // and items past the last channel match neither test and mark nothing.
  if (item == 1) {
    for (int c = 0; c < count; ++c) part(c);
  } else if (item >= 2 && item < 2 + count) {
    part(item - 2);
  }
}

// Same item codes as ForSerialChannels, with one step for all channels. With a count of 4, item 5
// calls the step for channel 3 and item 6 does nothing.
void CProppageOrbPinView::ForChannels(int item, int count, void (CProppageOrbPinView::*part)(int)) {
  if (item == 1) {
    for (int c = 0; c < count; ++c) (this->*part)(c);
  } else if (item >= 2 && item < 2 + count) {
    (this->*part)(item - 2);
  }
}

// ---- Channel lists ----

void CProppageOrbPinView::Fillcombobox() {
  // The item code travels as item data, so the displays don't depend on the position in the list.
  // AddString returns the position where the text went, which SetItemData needs.
  auto add = [this](const char* text, int item) { channelCombo.SetItemData(channelCombo.AddString(text), DWORD_PTR(item)); };
  auto numbered = [&](const char* format, int count, int firstItem) {
    for (int c = 0; c < count; ++c) {
      CString text;
      text.Format(format, c);
      add(text, firstItem + c);
    }
  };
  auto allChannels = [&](int count) {
    add("No channels", 0);
    add("All channels", 1);
    numbered("Channel %d", count, 2);
  };
  // The codes form ranges that DisplayChannel's methods decode: 0 none, 1 all channels or inputs,
  // from 2 the single ones, 22 all outputs, from 23 the single outputs, and 31 the digital pins.
  // Codes added here must stay clear of each other: 12 inputs take 2 to 13, and 8 outputs take 23
  // to 30.
  switch (moduleType) {
    case 16: allChannels(8); break;
    case 20: case 21: case 32: case 50: allChannels(4); break;
    case 24: case 25: case 26: case 27: case 28: case 29: allChannels(20); break;
    case 36:
      ShowItem(IDC_CONNECTION_GROUP, true);
      ShowItem(IDC_RADIO_SE, true);
      ShowItem(IDC_RADIO_DIFFERENTIAL, true);
      FillComboTA01();
      break;
    case 40:
      add("No channels", 0);
      add("DIO's", 31);
      break;
    case 42: case 81: case 100:
      // These types have one fixed pin assignment and no channels to choose, so the list is
      // hidden. The return skips the selection at the end.
      ShowItem(IDC_CMB_CHANNEL, false);
      ShowItem(IDC_CHANNEL_CAPTION, false);
      return;
    case 43:
      add("No channels", 0);
      add("CPLD's", 31);
      break;
    case 44: case 45: case 112:
      add("No channels", 0);
      add("All IN-channels", 1);
      numbered("AIN_%d", 4, 2);
      add("ALL_OUT_channels", 22);
      numbered("AOUT_%d", 4, 23);
      add("DIO's", 31);
      break;
    case 54:
      add("No channels", 0);
      add("All IN-channels", 1);
      numbered("DIN-%d", 12, 2);
      add("All OUT-channels", 22);
      numbered("DOUT-%d", 8, 23);
      break;
    case 58:
      ShowItem(IDC_CONNECTION_GROUP, true);
      SetItemText(IDC_RADIO_SE, "module connector A");
      SetItemText(IDC_RADIO_DIFFERENTIAL, "D_SUB_9");
      ShowItem(IDC_RADIO_SE, true);
      ShowItem(IDC_RADIO_DIFFERENTIAL, true);
      add("No CAN bus", 0);
      add("All CAN busses", 1);
      add("CAN-Bus 1", 2);
      add("CAN-Bus 2", 3);
      break;
    case 68: case 69: case 70:
      allChannels(2);
      // The entries continue after the two channels, which hold codes 2 and 3, so entry 0 gets
      // code 4. ShowTS09Function takes 4 off again.
      if ((moduleType == 68 && subType == 4) || (moduleType == 69 && subType == 1)) numbered("Entry %d", 4, 4);
      break;
    case 82: FillComboTCOM(4); break;
    case 88: FillComboTCOM(8); break;
    case 91:
      add("No channels", 0);
      add("All channels", 1);
      add("Channel A", 2);
      add("Channel B", 3);
      break;
    default: break;
  }
  // Setting the selection from code sends no change notification, so this alone doesn't run a
  // channel display.
  channelCombo.SetCurSel(0);
}

// Empties the list first, so it can be filled again when connectorChoice changes. Choice 1 pairs
// the pins into differential inputs, and that halves the number of channels.
void CProppageOrbPinView::FillComboTA01() {
  channelCombo.ResetContent();
  auto add = [this](int channel) {
    CString text;
    text.Format("Channel %d", channel);
    channelCombo.SetItemData(channelCombo.AddString(text), DWORD_PTR(channel + 2));
  };
  channelCombo.SetItemData(channelCombo.AddString("No channel"), 0);
  channelCombo.SetItemData(channelCombo.AddString("All channels"), 1);
  // With 8 channels per group the second group still starts at 10, leaving 8 and 9 out. Channel
  // numbers thus keep their pin positions: channel 10 begins at pin 3 with either kind of sub
  // type.
  if (SubTypes5To8(subType)) {
    for (int c = 0; c <= 7; ++c) add(c);
    if (connectorChoice == 0)
      for (int c = 10; c <= 17; ++c) add(c);
  } else {
    const int count = connectorChoice == 1 ? 10 : 20;
    for (int c = 0; c < count; ++c) add(c);
  }
  Invalidate();
  UpdateData(FALSE);
}

void CProppageOrbPinView::FillComboTCOM(int channels) {
  const CRect r = ItemRect(IDC_CMB_CHANNEL);
  // The "Connection" texts are longer than plain channel names, so the box is made 70 wider from
  // its present rectangle. A second call would widen it again.
  channelCombo.MoveWindow(r.left, r.top, r.Width() + 70, r.Height());
  channelCombo.ShowWindow(SW_SHOW);
  channelCombo.SetItemData(channelCombo.AddString("No channels"), 0);
  channelCombo.SetItemData(channelCombo.AddString("All channels"), 1);
  for (int c = 0; c < channels; ++c) {
    // connection has kConnections entries; a channel beyond them is listed as "none" instead of
    // reading past the end. The text is fixed when the list is filled, so a later change of
    // connection needs a new fill.
    const int link = c < kConnections ? connection[c] : 0;
    const char* format = link == 1   ? "Channel %d - Connection: RS232"
                         : link == 2 ? "Channel %d - Connection: RS422"
                         : link == 4 ? "Channel %d - Connection: RS485"
                                     : "Channel %d - Connection: none";
    CString text;
    text.Format(format, c);
    channelCombo.SetItemData(channelCombo.AddString(text), DWORD_PTR(c + 2));
  }
}

// ---- Channel displays ----

bool CProppageOrbPinView::DisplayChannel(int item) {
  switch (moduleType) {
    case 16: ShowTD10Function(item); return true;
    case 20: ShowTA07Function(item); return true;
    case 21: ShowTA06Function(item); return true;
    case 24: case 25: case 26: case 27: case 28: case 29: ShowTD12Function(item); return true;
    case 32: ShowTA05Function(item); return true;
    case 36:
      if (connectorChoice == 0)
        ShowTA01SEFunction(item);
      else
        ShowTA01DIFFFunction(item);
      return true;
    case 40:
      if (item == 31) ShowTD02D03DIO();
      return true;
    case 43:
      if (item == 31) ShowTD01();
      return true;
    case 44: case 45: ShowTM02Function(item); return true;
    case 50: ShowTO02O01Function(item); return true;
    case 54: ShowTC01Function(item); return true;
    case 58: ShowTF03Function(item); return true;
    case 68: case 69: case 70: ShowTS09Function(item); return true;
    case 82: ShowTS04Function(item); return true;
    case 88: ShowTS10Function(item); return true;
    case 91: ShowTF05Function(item); return true;
    case 112: ShowTM01Function(item); return true;
    default: return false;
  }
}

void CProppageOrbPinView::ShowTD10Function(int item) { ForChannels(item, 8, &CProppageOrbPinView::ShowTD10AIN); }

// Five pins per channel, so 8 channels use all 40. Channel 2 takes pins 11 to 15, with "A_NO" on
// pin 12.
void CProppageOrbPinView::ShowTD10AIN(int channel) {
  for (int k = 0; k < 5; ++k) AppendLine(5 * channel + k + 1, kTd10[k]);
}

void CProppageOrbPinView::ShowTA07Function(int item) {
  // The sub type chooses the step once, then ForChannels runs it for the chosen channels. An
  // unlisted sub type returns before the null pointer could be called.
  void (CProppageOrbPinView::*part)(int) = nullptr;
  switch (subType) {
    case 0: case 6: part = &CProppageOrbPinView::ShowTA07_SF; break;
    case 1: part = &CProppageOrbPinView::ShowTA07_T; break;
    case 2: case 7: part = &CProppageOrbPinView::ShowTA07_P; break;
    case 3: part = &CProppageOrbPinView::ShowTA07_I; break;
    case 4: part = &CProppageOrbPinView::ShowTA07_C; break;
    case 5: part = &CProppageOrbPinView::ShowTA07_V; break;
    default: return;
  }
  ForChannels(item, 4, part);
}

namespace {
// Appends every text of an offset table at a base pin through `append`.
template <class Append>
void AppendOffsets(const OffsetTexts& texts, int base, Append append) {
  // Offset 0 is skipped as a filler. Null entries add nothing and don't highlight the pin, so a
  // table decides by its gaps which pins stay unmarked.
  for (int offset = 1; offset <= 10; ++offset)
    if (texts[offset]) append(base + offset, texts[offset]);
}
}  // namespace

// Wraps AppendLine in a lambda because AppendOffsets is a free function and can't call the member
// itself. The lambda captures this, so the macro works inside member functions alone; it is
// undefined again after the displays.
#define ORB_APPEND_OFFSETS(table, base) \
  AppendOffsets(table, base, [this](int pin, const char* text) { AppendLine(pin, text); })

// The mask keeps the index within the four base pins. They aren't evenly spaced, so they come from
// the table: channel 2 starts at base 22, which puts "Ref+" at offset 2 on pin 24.
void CProppageOrbPinView::ShowTA07_SF(int channel) { ORB_APPEND_OFFSETS(kTa07Sf, kTa07Base[channel & 3]); }
void CProppageOrbPinView::ShowTA07_T(int channel) { ORB_APPEND_OFFSETS(kTa07T, kTa07Base[channel & 3]); }
void CProppageOrbPinView::ShowTA07_P(int channel) { ORB_APPEND_OFFSETS(kTa07P, kTa07Base[channel & 3]); }
void CProppageOrbPinView::ShowTA07_I(int channel) { ORB_APPEND_OFFSETS(kTa07I, kTa07Base[channel & 3]); }
void CProppageOrbPinView::ShowTA07_C(int channel) { ORB_APPEND_OFFSETS(kTa07C, kTa07Base[channel & 3]); }
void CProppageOrbPinView::ShowTA07_V(int channel) { ORB_APPEND_OFFSETS(kTa07V, kTa07Base[channel & 3]); }

void CProppageOrbPinView::ShowTA06Function(int item) {
  void (CProppageOrbPinView::*part)(int) = nullptr;
  switch (subType) {
    case 0: case 6: part = &CProppageOrbPinView::ShowTA06_4FS; break;
    case 1: part = &CProppageOrbPinView::ShowTA06_4T; break;
    case 2: case 7: part = &CProppageOrbPinView::ShowTA06_4P; break;
    case 3: case 4: case 5: case 8: part = &CProppageOrbPinView::ShowTA06_4IV; break;
    default: return;
  }
  ForChannels(item, 4, part);
}

// Type 21 has a regular step of ten pins: channel 1 has base 10, so "FS" is on pin 12 and the
// ground at offset 10 on pin 20.
void CProppageOrbPinView::ShowTA06_4FS(int channel) { ORB_APPEND_OFFSETS(kTa06Fs, 10 * channel); }
void CProppageOrbPinView::ShowTA06_4T(int channel) { ORB_APPEND_OFFSETS(kTa06T, 10 * channel); }
void CProppageOrbPinView::ShowTA06_4P(int channel) { ORB_APPEND_OFFSETS(kTa06P, 10 * channel); }
void CProppageOrbPinView::ShowTA06_4IV(int channel) { ORB_APPEND_OFFSETS(kTa06Iv, 10 * channel); }

void CProppageOrbPinView::ShowTD12Function(int item) {
  ForChannels(item, 20, &CProppageOrbPinView::ShowTD12Channel);
}

void CProppageOrbPinView::ShowTD12Channel(int channel) {
  // Types 24 to 29 have 10, 8, 6, 4, 2 and 0 inputs in each group of ten channels.
  const int inputs = 10 - 2 * (moduleType - 24);
  // The remainder applies the split to both groups of ten. Type 26 has 6 inputs per group, so
  // channel 13 has remainder 3 and is an input, while channel 17 has 7 and is an output.
  const char* direction = channel % 10 < inputs ? "IN" : "OUT";
  // Two pins per channel, anode on the odd one: channel 13 uses pins 27 and 28.
  AppendLine(2 * channel + 1, CString("AN\n") + direction);
  AppendLine(2 * channel + 2, CString("KAT\n") + direction);
}

void CProppageOrbPinView::ShowTA05Function(int item) { ForChannels(item, 4, &CProppageOrbPinView::ShowTA05_4); }
void CProppageOrbPinView::ShowTA05_4(int channel) { ORB_APPEND_OFFSETS(kTa05, 10 * channel); }

void CProppageOrbPinView::ShowTA01SEFunction(int item) {
  ForChannels(item, 20, &CProppageOrbPinView::ShowTA01SEChannel);
}

void CProppageOrbPinView::ShowTA01SEChannel(int channel) {
  // These numbers are absent from the list for such sub types, but "All channels" still counts
  // through all 20, so they are skipped here.
  if (SubTypes5To8(subType) && (channel == 8 || channel == 9 || channel == 18 || channel == 19)) return;
  // Channels c and c + 10 share a group of four pins, the lower one on the first two. Channel 2
  // has pins 9 and 10, channel 12 has 4 * 2 + 3 = 11 and 12; FetchTA01SEChannelnumber is the
  // reverse.
  const int first = channel < 10 ? 4 * channel + 1 : 4 * (channel - 10) + 3;
  AppendLine(first, "input");
  AppendLine(first + 1, "GND");
}

void CProppageOrbPinView::ShowTA01DIFFFunction(int item) {
  ForChannels(item, 10, &CProppageOrbPinView::ShowTA01DIFFChannel);
}

void CProppageOrbPinView::ShowTA01DIFFChannel(int channel) {
  // "All channels" runs to 9 here as well, while these sub types end at channel 7 on pin 32.
  if (SubTypes5To8(subType) && (channel == 8 || channel == 9)) return;
  static const PinLine lines[] = {{1, "input+"}, {2, "GND"}, {3, "input-"}, {4, "GND"}};
  // Four pins per channel, so channel 1 has base 4 and takes pins 5 to 8, with "input+" on 5 and
  // "input-" on 7.
  AppendLines(4 * channel, lines);
}

void CProppageOrbPinView::ShowTD02D03DIO() {
  for (int pin = 1; pin <= kPins; ++pin) {
    if (pin == 20 || pin == 40) {
      AppendLine(pin, "GND");
      continue;
    }
    // Sub type 2 has no digital line on these six pins, and they stay unmarked.
    // FetchTD02D03FunctionText holds the same condition, so change both together.
    if (subType == 2 && ((pin >= 17 && pin <= 19) || (pin >= 37 && pin <= 39))) continue;
    CString line;
    // The number is the pin less one, with no closing up over the ground at pin 20: pin 19 is 18
    // and pin 21 is 20.
    line.Format("%d", pin - 1);
    AppendLine(pin, line);
  }
}

void CProppageOrbPinView::ShowTD01() {
  for (int pin = 1; pin <= kPins; ++pin) {
    CString line;
    if (pin == 20 || pin == 40)
      line = "GND";
    else
      line.Format("D%d", pin - 1);
    AppendLine(pin, line);
  }
}

void CProppageOrbPinView::ShowTM02Function(int item) {
  AppendLine(20, "GND");
  AppendLine(40, "GND");
  if (item == 1 || (item >= 2 && item <= 5)) ForChannels(item, 4, &CProppageOrbPinView::ShowTM02AIN);
  // Item 1 is passed to ForChannels to mean all channels, since 22 is the list's own code for all
  // outputs. A single output is decoded by taking 23 off, so 25 is output 2.
  if (item == 22) ForChannels(1, 4, &CProppageOrbPinView::ShowTM02AOUT);
  if (item >= 23 && item <= 26) ShowTM02AOUT(item - 23);
  if (item == 31) ShowTM02DIO();
}

void CProppageOrbPinView::ShowTM02AIN(int channel) {
  static const char* const texts[3] = {"+", "-", "GND"};
  for (int k = 0; k < 3; ++k) AppendLine(kTm02AinPins[channel & 3][k], texts[k]);
}

void CProppageOrbPinView::ShowTM02AOUT(int channel) {
  AppendLine(kTm02AoutPins[channel & 3][0], "-");
  AppendLine(kTm02AoutPins[channel & 3][1], "GND");
}

void CProppageOrbPinView::ShowTM02DIO() {
  int number = 0;
  // The pins are listed because the lines are numbered without gaps across the jump from 19 to 31:
  // pin 19 is number 8 and pin 31 is number 9. This differs from types 40 and 43, which derive the
  // number from the pin.
  for (int pin : {11, 12, 13, 14, 15, 16, 17, 18, 19, 31, 32, 33, 34, 35, 36, 37, 38, 39}) {
    CString line;
    line.Format("DIO-\n%d", number++);
    AppendLine(pin, line);
  }
}

// Same item codes as ShowTM02Function, and the pin tables are shared as well. The signal names
// differ, and so does pin 20, which is a digital line here.
void CProppageOrbPinView::ShowTM01Function(int item) {
  if (item == 1 || (item >= 2 && item <= 5)) ForChannels(item, 4, &CProppageOrbPinView::ShowTM01AIN);
  if (item == 22) ForChannels(1, 4, &CProppageOrbPinView::ShowTM01AOUT);
  if (item >= 23 && item <= 26) ShowTM01AOUT(item - 23);
  if (item == 31) ShowTM01DIO();
}

void CProppageOrbPinView::ShowTM01AIN(int channel) {
  static const char* const texts[3] = {"AIN+", "Ain-", "GND"};
  for (int k = 0; k < 3; ++k) AppendLine(kTm02AinPins[channel & 3][k], texts[k]);
}

void CProppageOrbPinView::ShowTM01AOUT(int channel) {
  CString line;
  line.Format("Aout\n%d", channel);
  AppendLine(kTm02AoutPins[channel & 3][0], line);
  AppendLine(kTm02AoutPins[channel & 3][1], "GND");
}

void CProppageOrbPinView::ShowTM01DIO() {
  int number = 0;
  // Pin 20 belongs to the list for this type, so pin 19 is number 8, pin 20 is number 9 and pin 31
  // is number 10.
  for (int pin : {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 31, 32, 33, 34, 35, 36, 37, 38, 39}) {
    CString line;
    line.Format("DIO-\n%d", number++);
    AppendLine(pin, line);
  }
  AppendLine(40, "GND");
}

void CProppageOrbPinView::ShowTO02O01Function(int item) {
  ForChannels(item, 4, &CProppageOrbPinView::ShowTO02O01Pins);
}

void CProppageOrbPinView::ShowTO02O01Pins(int channel) {
  ORB_APPEND_OFFSETS(kTo0xDisplay, 10 * channel);
  // Current outputs.
  if (subType == 0 || subType == 2) AppendLine(10 * channel + 2, "IOUT");
  AppendLine(7, "GND");
  AppendLine(8, "TRIG");
}

void CProppageOrbPinView::ShowTC01Function(int item) {
  // The inputs' codes 2 to 13 fit ForChannels directly. The outputs have their own range from 22,
  // so "all" is passed on as item 1 and a single one has 23 taken off.
  if (item == 1 || (item >= 2 && item <= 13)) ForChannels(item, 12, &CProppageOrbPinView::ShowTC01INChannel);
  if (item == 22) ForChannels(1, 8, &CProppageOrbPinView::ShowTC01OUTChannel);
  if (item >= 23 && item <= 30) ShowTC01OUTChannel(item - 23);
}

void CProppageOrbPinView::ShowTC01INChannel(int channel) {
  // Six inputs lie on pins 1 to 12 and six on pins 21 to 32. Channel 7 starts at 2 * (7 - 6) + 21
  // = 23.
  const int first = channel < 6 ? 2 * channel + 1 : 2 * (channel - 6) + 21;
  AppendLine(first, "ano-\nde");
  AppendLine(first + 1, "cath-\node");
}

void CProppageOrbPinView::ShowTC01OUTChannel(int channel) {
  // The outputs fill the pins behind the inputs in each half, 13 to 20 and 33 to 40. Channel 5
  // starts at 2 * (5 - 4) + 33 = 35.
  const int first = channel < 4 ? 2 * channel + 13 : 2 * (channel - 4) + 33;
  AppendLine(first, "coll-\nector");
  AppendLine(first + 1, "emit-\nter");
}

void CProppageOrbPinView::ShowTF03Function(int item) {
  if (connectorChoice == 1) {
    ShowTF03SUB9();
    return;
  }
  for (int bus = 0; bus < 2; ++bus)
    if (item == 1 || item == 2 + bus) {
      // A bus appears in both halves of the module connector, twenty pins apart. Bus 1 has bases
      // 10 and 30, so its "CAN -L" is marked on pins 12 and 32.
      ShowTF03Connector(bus, 0);
      ShowTF03Connector(bus, 1);
    }
}

void CProppageOrbPinView::ShowTF03Connector(int bus, int half) { ORB_APPEND_OFFSETS(kTf03Connector, 10 * bus + 20 * half); }

void CProppageOrbPinView::ShowTF03SUB9() { ORB_APPEND_OFFSETS(kTf03Sub9, 0); }

void CProppageOrbPinView::ShowTS09Function(int item) {
  if (item == 1) {
    ShowTS09Channel(0);
    ShowTS09Channel(1);
    if (subType != 0)
      for (int e = 0; e < 4; ++e) ShowTS08_Channel(e);
  } else if (item == 2 || item == 3) {
    ShowTS09Channel(item - 2);
  } else if (item >= 4 && item <= 7) {
    ShowTS08_Channel(item - 4);
  }
}

void CProppageOrbPinView::ShowTS09Channel(int channel) {
  static const PinLine lines[] = {{1, "CLK+"}, {2, "CLK-"}, {3, "DA\nTA+"}, {4, "DA\nTA-"}};
  AppendLines(5 * channel, lines);
  // Pins 5 and 10 may also be marked by ShowTS08_Channel in the same display, so the ground goes
  // through MarkGround to keep it from appearing twice.
  MarkGround(5 * channel + 5);
  const bool entries = (moduleType == 68 && subType == 4) || (moduleType == 69 && subType == 1);
  if (channel == 0 || (channel == 1 && !entries && moduleType != 70)) MarkGround(20);
}

void CProppageOrbPinView::ShowTS08_Channel(int entry) {
  AppendLine(kTs08EntryPins[entry & 3][0], "in+");
  AppendLine(kTs08EntryPins[entry & 3][1], "in-");
  // Each entry marks the same four grounds. With all four entries shown, MarkGround still leaves
  // one GND line per pin.
  for (int pin : {5, 10, 15, 20}) MarkGround(pin);
}

void CProppageOrbPinView::ShowTS04Function(int item) {
  ForSerialChannels(item, 4, &CProppageOrbPinView::ShowTS04RS232Channel, &CProppageOrbPinView::ShowTS04RS422Channel,
                    &CProppageOrbPinView::ShowTS04RS485Channel);
}

void CProppageOrbPinView::ShowTS04RS232Channel(int channel) {
  static const int firstPin[4] = {11, 16, 21, 31};
  // Channels 0 and 1 have four signals and a ground; channels 2 and 3 add the modem lines and
  // reach nine pins. Channel 2 covers pins 21 to 29 and channel 3 pins 31 to 39, which leaves out
  // the null texts at 30 and 40.
  const int count = channel < 2 ? 5 : 9;
  if (channel < 0 || channel > 3) return;
  AppendLine(10, "GND");
  for (int pin = firstPin[channel]; pin < firstPin[channel] + count; ++pin) AppendLine(pin, kTs04Rs232[pin - 1]);
}

void CProppageOrbPinView::ShowTS04RS422Channel(int channel) {
  // RS422 and RS485 pins exist for the first two channels only, so a higher channel set to either
  // one marks nothing.
  if (channel < 0 || channel > 1) return;
  AppendLine(10, "GND");
  // Channel 1 has base 15, which puts "IN+" on pin 16 and its ground on pin 20.
  ORB_APPEND_OFFSETS(kTs04Rs422Display, 10 + 5 * channel);
}

void CProppageOrbPinView::ShowTS04RS485Channel(int channel) {
  if (channel < 0 || channel > 1) return;
  AppendLine(10, "GND");
  ORB_APPEND_OFFSETS(kTs04Rs485Display, 10 + 5 * channel);
}

void CProppageOrbPinView::ShowTS10Function(int item) {
  ForSerialChannels(item, 8, &CProppageOrbPinView::ShowTS10RS232Channel, &CProppageOrbPinView::ShowTS10RS422Channel,
                    &CProppageOrbPinView::ShowTS10RS485Channel);
}

// Five pins per channel fit 8 channels on 40 pins. Channel 1 has base 5, so "TMT" at offset 3 is
// on pin 8; the RS422 and RS485 tables use the same bases.
void CProppageOrbPinView::ShowTS10RS232Channel(int channel) { ORB_APPEND_OFFSETS(kTs10Rs232, 5 * channel); }
void CProppageOrbPinView::ShowTS10RS422Channel(int channel) { ORB_APPEND_OFFSETS(kTs10Rs422, 5 * channel); }
void CProppageOrbPinView::ShowTS10RS485Channel(int channel) { ORB_APPEND_OFFSETS(kTs10Rs485, 5 * channel); }

void CProppageOrbPinView::ShowTF05Function(int item) { ForChannels(item, 2, &CProppageOrbPinView::ShowTF05Channel); }
void CProppageOrbPinView::ShowTF05Channel(int channel) { ORB_APPEND_OFFSETS(kTf05Display, 10 * channel); }

#undef ORB_APPEND_OFFSETS

// ---- Pin lookups ----

void CProppageOrbPinView::LookUpPin(int pin, CString& text, int& channel) {
  switch (moduleType) {
    case 16:
      FetchTD10FunctionText(pin, text);
      // Whole division reverses the display's pin formula: pin 12 gives (12 - 1) / 5 = 2, the
      // channel that covers pins 11 to 15.
      channel = (pin - 1) / 5;
      break;
    case 20: FetchTA07FunctionText(pin, text); break;
    case 21: FetchTA06FunctionText(pin, text); break;
    case 24: case 25: case 26: case 27: case 28: case 29:
      FetchTD12FunctionText(pin, text);
      channel = (pin - 1) / 2;
      break;
    case 32: FetchTA05FunctionText(pin, text); break;
    case 36:
      if (connectorChoice == 0) {
        FetchTA01SEFunctionText(pin, text);
        FetchTA01SEChannelnumber(pin, channel);
      } else {
        FetchTA01DIFFFunctionText(pin, text);
        FetchTA01DIFFChannelnumber(pin, channel);
      }
      break;
    case 40:
      FetchTD02D03FunctionText(pin, text);
      // -1 says that the pin belongs to no channel.
      channel = -1;
      break;
    case 42:
      FetchTX04FunctionText(pin, text);
      channel = -1;
      break;
    case 43:
      FetchCPLDFunctionText(pin, text);
      channel = -1;
      break;
    case 44: case 45: case 112:
      FetchTM02ANDTM01FunctionText(pin, text);
      channel = Tm0xChannel(pin);
      break;
    case 50: FetchTO05FunctionText(pin, text); break;
    case 54:
      FetchTC01FunctionText(pin, text);
      FetchTC01Channelnumber(pin, channel);
      break;
    case 58:
      if (connectorChoice == 1)
        FetchTF04SUB9FunctionText(pin, text);
      else
        FetchTF04ModuleFunctionText(pin, text);
      channel = -1;
      break;
    case 68: case 69: case 70: FetchSSIMFunctionText(pin, text, channel); break;
    case 81: case 100:
      FetchTN02FunctionText(pin, text);
      channel = -1;
      break;
    case 82:
      channel = Ts04Channel(pin);
      // The channel comes first because its connection decides which table holds the text. A
      // channel without a known connection gets its number but no text.
      switch (connection[channel]) {
        case 1: FetchTS04RS232FunctionText(pin, text); break;
        case 2: FetchTS04RS422FunctionText(pin, text); break;
        case 4: FetchTS04RS485FunctionText(pin, text); break;
        default: break;
      }
      // Pin 10 is a ground shared by the channels, so its number is taken back. Its text was still
      // looked up under channel 0's connection.
      if (pin == 10) channel = -1;
      break;
    case 88:
      channel = (pin - 1) / 5;
      switch (connection[channel]) {
        case 1: FetchTS10RS232FunctionText(pin, text); break;
        case 2: FetchTS10RS422FunctionText(pin, text); break;
        case 4: FetchTS10RS485FunctionText(pin, text); break;
        default: break;
      }
      break;
    case 91:
      FetchTF05FunctionText(pin, text);
      channel = pin > 10 ? 1 : 0;
      break;
    default: break;
  }
}

void CProppageOrbPinView::FetchTD10FunctionText(int pin, CString& text) {
  if (pin >= 1 && pin <= kPins) text = kTd10[(pin - 1) % 5];
}

void CProppageOrbPinView::FetchTA07FunctionText(int pin, CString& text) {
  const OffsetTexts* texts = Ta07Texts(subType);
  if (!texts) return;
  // All four bases are tried, and a wrong one gives a null text that SetText ignores. For pin 24
  // the base 22 gives offset 2, while base 10 gives 14, which is out of range.
  for (int base : kTa07Base) SetText(text, OffsetText(*texts, pin - base));
}

void CProppageOrbPinView::FetchTA06FunctionText(int pin, CString& text) {
  const OffsetTexts* texts = nullptr;
  switch (subType) {
    case 0: case 6: texts = &kTa06Fs; break;
    case 1: texts = &kTa06T; break;
    case 2: case 7: texts = &kTa06P; break;
    case 5: texts = &kTa06Iv; break;
    default: return;
  }
  // Reduces the pin to an offset from 1 to 10 within its group of ten. Subtracting 1 before the
  // division keeps the tenth pin in its group: pin 20 gives 20 - 10 * 1 = 10, and pin 21 gives 1.
  if (pin >= 1 && pin <= kPins) SetText(text, OffsetText(*texts, pin - 10 * ((pin - 1) / 10)));
}

void CProppageOrbPinView::FetchTD12FunctionText(int pin, CString& text) {
  if (pin >= 1 && pin <= kPins) text = pin % 2 ? "anode" : "cathode";
}

void CProppageOrbPinView::FetchTA05FunctionText(int pin, CString& text) {
  if (pin >= 1 && pin <= kPins) SetText(text, OffsetText(kTa05, pin - 10 * ((pin - 1) / 10)));
}

void CProppageOrbPinView::FetchTA01SEFunctionText(int pin, CString& text) {
  // Sub types 5 to 8 end at pin 32, which is 8 groups of four pins. FetchTA01SEChannelnumber uses
  // the same limit, so text and channel stay in step.
  if (pin < 1 || pin > kPins || (SubTypes5To8(subType) && pin > 32)) return;
  text = pin % 2 ? "input" : "GND";
}

void CProppageOrbPinView::FetchTA01SEChannelnumber(int pin, int& channel) {
  if (pin < 1 || pin > kPins || (SubTypes5To8(subType) && pin > 32)) {
    channel = -1;
    return;
  }
  // Each group of four pins holds channels k and k + 10. Pin 11 has k = 10 / 4 = 2 and remainder
  // 2, so it belongs to channel 12, as in ShowTA01SEChannel.
  const int k = (pin - 1) / 4;
  channel = (pin - 1) % 4 < 2 ? k : k + 10;
}

void CProppageOrbPinView::FetchTA01DIFFFunctionText(int pin, CString& text) {
  static const char* const texts[4] = {"input+", "GND", "input-", "GND"};
  if (pin < 1 || pin > kPins || (SubTypes5To8(subType) && pin > 32)) return;
  // Pin 7 has index 6 % 4 = 2 and reads "input-"; its channel is 6 / 4 = 1.
  text = texts[(pin - 1) % 4];
}

void CProppageOrbPinView::FetchTA01DIFFChannelnumber(int pin, int& channel) {
  channel = pin < 1 || pin > kPins || (SubTypes5To8(subType) && pin > 32) ? -1 : (pin - 1) / 4;
}

void CProppageOrbPinView::FetchTD02D03FunctionText(int pin, CString& text) {
  if (pin < 1 || pin > kPins) return;
  if (pin == 20 || pin == 40) {
    text = "GND";
    return;
  }
  if (subType == 2 && ((pin >= 17 && pin <= 19) || (pin >= 37 && pin <= 39))) return;
  text.Format("DIO-%d", pin - 1);
}

void CProppageOrbPinView::FetchTX04FunctionText(int pin, CString& text) { SetText(text, TextAt(kTx04, pin)); }

void CProppageOrbPinView::FetchCPLDFunctionText(int pin, CString& text) {
  if (pin < 1 || pin > kPins) return;
  if (pin == 20 || pin == 40)
    text = "GND";
  else
    text.Format("D%d", pin - 1);
}

void CProppageOrbPinView::FetchTM02ANDTM01FunctionText(int pin, CString& text) {
  if (pin < 1 || pin > kPins) return;
  // Pins 21 to 30 repeat the texts of 1 to 10: pin 27 has index 26 % 10 = 6, "OUT". Pin 20 is
  // ground except on type 112, where it is a digital line, as in ShowTM01DIO.
  if (pin <= 10 || (pin >= 21 && pin <= 30))
    text = kTm0xFirstTen[(pin - 1) % 10];
  else if (pin == 40 || (pin == 20 && moduleType != 112))
    text = "GND";
  else
    text = "DIO";
}

void CProppageOrbPinView::FetchTO05FunctionText(int pin, CString& text) {
  if (pin < 1 || pin > kPins) return;
  const int offset = pin - 10 * ((pin - 1) / 10);
  // Pins 7 and 8 are shared: channels 1 to 3 have nothing there.
  if (pin > 10 && (offset == 7 || offset == 8)) return;
  // The current output exists for sub types 0 and 2, matching the line ShowTO02O01Pins adds for
  // them. With other sub types the pin keeps the text passed in.
  if (offset == 2 && subType != 0 && subType != 2) return;
  SetText(text, OffsetText(kTo0xLookup, offset));
}

void CProppageOrbPinView::FetchTC01FunctionText(int pin, CString& text) {
  if (pin < 1 || pin > kPins) return;
  // Each half of the connector starts with 12 input pins followed by 8 output pins. Both kinds
  // begin on an odd pin, so the parity gives the polarity.
  const bool inputs = pin <= 12 || (pin >= 21 && pin <= 32);
  if (inputs)
    text = pin % 2 ? "anode" : "cathode";
  else
    text = pin % 2 ? "collector" : "emitter";
}

// Reverses the pin formulas of the two display steps. Inputs and outputs have separate numbers, so
// pin 1 and pin 13 both give channel 0; pin 23 gives (23 - 21) / 2 + 6 = 7 and pin 35 gives (35 -
// 33) / 2 + 4 = 5.
void CProppageOrbPinView::FetchTC01Channelnumber(int pin, int& channel) {
  if (pin >= 1 && pin <= 12)
    channel = (pin - 1) / 2;
  else if (pin >= 13 && pin <= 20)
    channel = (pin - 13) / 2;
  else if (pin >= 21 && pin <= 32)
    channel = (pin - 21) / 2 + 6;
  else if (pin >= 33 && pin <= 40)
    channel = (pin - 33) / 2 + 4;
}

void CProppageOrbPinView::FetchTF04ModuleFunctionText(int pin, CString& text) {
  if (pin >= 1 && pin <= kPins) SetText(text, OffsetText(kTf04Module, pin - 10 * ((pin - 1) / 10)));
}

// The D-sub's pin numbers serve as offsets directly. Pin 1 and pins above 9 have no text, so the
// caller's string stays.
void CProppageOrbPinView::FetchTF04SUB9FunctionText(int pin, CString& text) { SetText(text, OffsetText(kTf04Sub9, pin)); }

void CProppageOrbPinView::FetchTN02FunctionText(int pin, CString& text) { SetText(text, TextAt(kTn02, pin)); }

void CProppageOrbPinView::FetchTS04RS232FunctionText(int pin, CString& text) { SetText(text, TextAt(kTs04Rs232, pin)); }
void CProppageOrbPinView::FetchTS04RS422FunctionText(int pin, CString& text) { SetText(text, TextAt(kTs04Rs422, pin)); }
void CProppageOrbPinView::FetchTS04RS485FunctionText(int pin, CString& text) { SetText(text, TextAt(kTs04Rs485, pin)); }

void CProppageOrbPinView::FetchTS10RS232FunctionText(int pin, CString& text) {
  // The remainder selects the signal within the channel's five pins: pin 8 has 7 % 5 = 2, "TMT".
  // LookUpPin finds the channel with the matching division, 7 / 5 = 1.
  if (pin >= 1 && pin <= kPins) SetText(text, kTs10Rs232Lookup[(pin - 1) % 5]);
}
void CProppageOrbPinView::FetchTS10RS422FunctionText(int pin, CString& text) {
  if (pin >= 1 && pin <= kPins) SetText(text, kTs10Rs422Lookup[(pin - 1) % 5]);
}
void CProppageOrbPinView::FetchTS10RS485FunctionText(int pin, CString& text) {
  if (pin >= 1 && pin <= kPins) SetText(text, kTs10Rs485Lookup[(pin - 1) % 5]);
}

void CProppageOrbPinView::FetchTF05FunctionText(int pin, CString& text) {
  // Two channels of ten pins each; pin 16 becomes offset 6, "DPA", of the second. Pins above 20
  // have no function and leave the text alone.
  if (pin >= 1 && pin <= 20) SetText(text, OffsetText(kTf05Lookup, pin > 10 ? pin - 10 : pin));
}

void CProppageOrbPinView::FetchORBP11FunctionText(int pin, CString& text) {
  if (pin >= 1 && pin <= 9) SetText(text, kOrbP11[pin]);
}

void CProppageOrbPinView::FetchORBP12FunctionText(int pin, CString& text) {
  if (pin >= 1 && pin <= 9) SetText(text, kOrbP12[pin]);
}

void CProppageOrbPinView::FetchSSIwithoutMFunctionText(int pin, CString& text) {
  SetText(text, TextAt(kSsiWithoutM, pin));
}

void CProppageOrbPinView::FetchSSIMFunctionText(int pin, CString& text, int& channel) {
  // The tables hold 20 entries, so this test also guards the two direct indexings below. For a
  // higher pin both text and channel stay as the caller set them.
  if (pin < 1 || pin > 20) return;
  SetText(text, kSsiM[pin - 1]);
  channel = kSsiMChannel[pin - 1];
}
