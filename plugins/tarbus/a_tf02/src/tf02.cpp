// a_tf02: the T-F02's module context, its texts, its sheet and the plug-in's entry.
#include "tf02.h"

#include <cstring>

namespace tf02 {
// The pieces the pages and dialogs share: channel records, the per-slave context, display texts
// and the property sheet. Records are packed low byte first, so kind 0x0401 becomes the bytes 01
// 04. The context holds the state of both slaves, with index 0 or 1 choosing the slave, and closes
// whatever channels are still open when it is destroyed. The text functions depend only on their
// arguments, so the page and the dialogs can call them at any point. The sheet creates one page
// per slave, both on the same context.
ChannelRecord MakeRecord(WORD kind, WORD channel, WORD w2, WORD w3, WORD w4, WORD w5, WORD w6, WORD w7) {
  ChannelRecord r;
  const WORD words[8] = {kind, channel, w2, w3, w4, w5, w6, w7};
  for (size_t i = 0; i < 8; ++i) {
    r.bytes[2 * i] = uint8_t(words[i]);
    r.bytes[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  return r;
}
}  // namespace tf02

// Zero carries meaning in these arrays: a zero handle is a channel that is not open, and a zero
// property is an unused slot. The channel records need no clearing, as their bytes have a default
// initializer.
CModuleContext::CModuleContext() {
  std::memset(slaveHandle, 0, sizeof slaveHandle);
  std::memset(identifiers, 0, sizeof identifiers);
  std::memset(slotProperties, 0, sizeof slotProperties);
  std::memset(slotHandle, 0, sizeof slotHandle);
  std::memset(slotData, 0, sizeof slotData);
  std::memset(watchdogHandle, 0, sizeof watchdogHandle);
}

namespace {
// Closes an open channel, clearing the driver's error state after it.
void CloseAndClear(DWORD& handle) {
  // Lets the callers sweep whole handle arrays, including slots for which no channel was opened.
  if (!handle) return;
  tarbus::CloseChannel(&handle);
  tarbus::ClearError();
}
}  // namespace

// The slot channels of both slaves first, then their slave and watchdog channels.
CModuleContext::~CModuleContext() {
  for (auto& handles : slotHandle)
    for (DWORD& h : handles) CloseAndClear(h);
  for (int c = 0; c < 2; ++c) {
    CloseAndClear(slaveHandle[c]);
    CloseAndClear(watchdogHandle[c]);
  }
}

void CModuleContext::CloseSlaveChannels(int channel) {
  // The arrays hold two slaves; any other index is ignored.
  if (channel < 0 || channel > 1) return;
  for (DWORD& h : slotHandle[channel]) CloseAndClear(h);
  CloseAndClear(slaveHandle[channel]);
  CloseAndClear(watchdogHandle[channel]);
}

// For 0x53 the result is "4 Word Input (Send data to Master) ", with a trailing space.
CString FormatSlotProperties(BYTE id) {
  CString out;
  out.Format("%hu ", tf02::SlotItems(id));
  out += (id & 0x40) ? "Word " : "Byte ";
  out += tf02::IsInputSlot(id) ? "Input (Send data to Master) " : "Output (Receive data from Master) ";
  return out;
}

// Words are joined low byte first, as the data dialog does: for two words, the bytes 34 12 78 56
// give "1234 5678 ", with a space after each item.
CString FormatSlotData(BYTE id, const BYTE* data) {
  CString out, one;
  for (WORD i = 0; i < tf02::SlotItems(id); ++i) {
    if (id & 0x40)
      one.Format("%.4hx ", WORD(data[2 * i] | data[2 * i + 1] << 8));
    else
      one.Format("%.2hx ", WORD(data[i]));
    out += one;
  }
  return out;
}

CString ProfibusEventText(BYTE code, BYTE parameter) {
  static const char* const kRates[] = {": 12 M",      ": 6 M",      ": 3 M",      ": 1,5 M",   ": 500 k",
                                       ": 187,5 k",   ": 93,75 k",  ": 45,45 k",  ": 19,2 k",  ": 9600"};
  CString text;
  switch (code) {
    case 1: return "Error at parametrization";
    case 2:
      // A configuration has at most 244 identifier bytes, so 243 is the last possible offset;
      // larger values report a wrong size instead.
      if (parameter > 243) return "Configuration error: wrong size of configuration";
      text.Format("Configuration error: offset of first wrong configuration byte: %hu", WORD(parameter));
      return text;
    case 3: return "Offline state";
    case 4:
      text = "Data exchange state entered/left";
      // Only 0, 16 and 32 name a state; with other values the text stays without a suffix.
      if (parameter == 0) text += ": wait for parametrization";
      else if (parameter == 16) text += ": wait for configuration";
      else if (parameter == 32) text += ": data exchange";
      return text;
    case 5: {
      text = "New control command received";
      static const char* const kCommands[] = {": clear command", ": unfreeze command", ": freeze command",
                                              ": unsync command", ": sync command"};
      // The lowest set bit decides and the rest are ignored: 0x14 has bits 2 and 4 set and reads
      // ": freeze command".
      for (int bit = 0; bit < 5; ++bit)
        if (parameter & (1 << bit)) {
          text += kCommands[bit];
          break;
        }
      return text;
    }
    case 7: text.Format("New Slave address: %hu", WORD(parameter)); return text;
    case 8:
      text = "Baudrate detect";
      // The bound protects the ten-entry table: 5 adds ": 187,5 k", while 10 or more leaves the
      // rate out.
      if (parameter < 10) text += kRates[parameter];
      return text;
    case 9: return "Watchdog timeout";
    // An unknown code gives an empty text; the page still logs a row with its time.
    default: return "";
  }
}

// Splits the word into flags in bits 0 to 3, DP state in 4 to 5, watchdog in 6 to 7, baud rate in
// 8 to 11 and version in 12 to 15. For example, 0x13A1 gives passive idle, DP state normal,
// watchdog DP control, 1,5 M and version 1.
CString ProfibusStatusText(WORD status) {
  static const char* const kDp[] = {"DP state: wait for parametrization\r\n", "DP state: wait for configuration\r\n",
                                    "DP state: normal\r\n"};
  static const char* const kWatchdog[] = {"Watchdog: baud search\r\n", "Watchdog: baud control\r\n",
                                          "Watchdog: DP control\r\n"};
  static const char* const kRates[] = {"12 M", "6 M", "3 M", "1,5 M", "500 k", "187,5 k", "93,75 k", "45,45 k", "19,2 k", "9600"};
  CString text = (status & 1) ? "Passive idle state\r\n" : "Offline state\r\n";
  if (status & 2) text += "FDL indication\r\n";
  if (status & 4) text += "Diagnosis buffer not read by master\r\n";
  if (status & 8) text += "Internal memory error\r\n";
  const WORD dp = (status >> 4) & 3, watchdog = (status >> 6) & 3, rate = (status >> 8) & 0x0F;
  // Two bits can hold 3, which has no text in either table, so that line is left out; rates from
  // 10 up are treated the same way.
  if (dp < 3) text += kDp[dp];
  if (watchdog < 3) text += kWatchdog[watchdog];
  if (rate < 10) {
    text += "Baudrate: ";
    text += kRates[rate];
    text += "\r\n";
  }
  CString version;
  version.Format("Version of SPC3 controller: %hu", WORD(status >> 12));
  return text + version;
}

namespace {

// The sheet: the library pages and the two slave channels; no expert pages, no
// Performance page, the user level never asked.
class CPropsheetTF02 : public TarbusSheet<CModuleContext> {
 public:
  static constexpr tarbus::SheetRow kRow = {0x90CA0000u, tarbus::Identify::kBeforePages, false, false};

  CPropsheetTF02(WORD board, DWORD boardType, WORD slot, WORD layer) { Build(kRow, board, boardType, slot, layer); }

 protected:
  // The channel numbers index the context's two-element arrays and also keep the pages' timer ids
  // apart.
  void AddOwnPages() override {
    AddOwnedPage(new CProppageProfibus(context, 0), "PROFIBUS Slave-0");
    AddOwnedPage(new CProppageProfibus(context, 1), "PROFIBUS Slave-1");
  }
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_tf02, CPropsheetTF02, IDI_TF02)
