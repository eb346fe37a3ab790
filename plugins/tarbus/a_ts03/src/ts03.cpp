// a_ts03: the T-S03's channel record and texts, what both page kinds do on a channel, the
// sheet and the plug-in's entry.
#include "ts03.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "orbw32.h"
#include "tarbus/power.h"
#include "tarbus/record_bytes.h"
#include "win32/module.h"

namespace ts03 {

namespace {

using tarbus::record::Put16;
using tarbus::record::Put32;

// Carries out the pages' channel work through orbw32.dll. A settings record is encoded into a
// fixed-size byte block to open a channel, and the resulting handle is then used to write, read,
// control and query it. Results are WORD codes with 0 for success, and a function that cannot be
// loaded yields a code of its own, so callers treat both cases alike. The sheet at the end creates
// the pages on one shared module context.
constexpr char kOrb[] = "orbw32.dll";
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_write_channel_block);
ORB_PROC(orb_read_channel_block);
ORB_PROC(orb_channel_info);
ORB_PROC(orb_channel_control);
#undef ORB_PROC

// Stands in for the driver's result when a library function is unavailable, so callers need no
// separate check.
constexpr WORD kLibraryMissing = 0x0101;
constexpr DWORD kFlagsItem = 74;
constexpr DWORD kToTransmitting = 171, kToReceiving = 172, kReceived = 184;
constexpr int kDirectionTries = 100;
constexpr DWORD kDirectionWaitMs = 10;
constexpr DWORD kReadBytes = 200;

WORD Control(DWORD handle, DWORD code) {
  return orb_channel_control_ ? WORD(orb_channel_control_(handle, code, 0, nullptr)) : kLibraryMissing;
}

void StopBox(const char* text) { AfxMessageBox(text, MB_ICONSTOP | MB_OK); }

// Switches an RS-485 line's direction: at most 100 tries 10 ms apart, the driver's error
// state cleared after each refusal. 0, or the last refusal's code.
WORD SwitchDirection(DWORD handle, DWORD code) {
  WORD last = 0;
  for (int i = 0; i < kDirectionTries; ++i) {
    last = Control(handle, code);
    if (last == 0) return 0;
    ClearError();
    // No wait follows the last try, so 100 refusals sleep 99 times, about a second in all, during
    // which the calling thread is blocked.
    if (i + 1 < kDirectionTries) ::Sleep(kDirectionWaitMs);
  }
  return last;
}

}  // namespace

// Only the channel number is set here; the other members keep what the type gives them by default.
SerialChannelRecord StartRecord(WORD channel) {
  SerialChannelRecord r;
  r.channel = channel;
  return r;
}

void EncodeRecord(const SerialChannelRecord& r, uint8_t (&out)[kRecordSize]) {
  using namespace offsets;
  // Bytes that no field covers are sent as zero.
  std::fill(std::begin(out), std::end(out), uint8_t(0));
  // Writing each value at a named offset keeps the block's layout independent of how the compiler
  // pads the struct.
  const std::pair<size_t, WORD> words[] = {{kFixed0, r.fixed0},          {kChannel, r.channel},    {kFixed4, r.fixed4},
                                           {kFixed10, r.fixed10},        {kFixed12, r.fixed12},    {kFixed14, r.fixed14},
                                           {kLineType, r.lineType},      {kFixed22, r.fixed22},    {kFlowControl, r.flowControl},
                                           {kCharSize, r.charSize},      {kStopBits, r.stopBits},  {kParity, r.parity}};
  for (const auto& [at, v] : words) Put16(out, at, v);
  const std::pair<size_t, DWORD> dwords[] = {
      {kFixed40, r.fixed40}, {kBaudRate, r.baudRate}, {kFixed48, r.fixed48}, {kFixed52, r.fixed52}};
  for (const auto& [at, v] : dwords) Put32(out, at, v);
}

CString FormatSerialSettings(const SerialChannelRecord& r) {
  auto pick = [](WORD code, std::initializer_list<std::pair<WORD, const char*>> texts) -> CString {
    for (const auto& [c, t] : texts)
      if (c == code) return t;
    // A code without a text gives an empty string, so its line still appears with just the
    // separator.
    return "";
  };
  CString out = pick(r.lineType, {{1, "RS-232"}, {2, "RS-422"}, {4, "RS-485"}}) + "; ";
  CString baud;
  baud.Format("Baud rate: %lu", r.baudRate);
  const CString items[] = {
      pick(r.flowControl, {{1, "No flow control"}, {2, "XON/XOFF fow control"}, {4, "RTS/CTS flow control"}}),
      baud,
      pick(r.charSize,
           {{1, "5 Bits per character"}, {2, "6 Bits per character"}, {4, "7 Bits per character"}, {8, "8 Bits per character"}}),
      pick(r.parity,
           {{1, "No parity"}, {2, "Even parity"}, {4, "Odd parity"}, {8, "Space parity"}, {16, "Mark parity"}}),
      pick(r.stopBits, {{1, "One stopbit"}, {2, "1,5 stopbits"}, {4, "Two stopbits"}}),
  };
  // Each item starts its own line: RS-232 without flow control at 9600 begins "RS-232; ", then "No
  // flow control; ", then "Baud rate: 9600; ".
  for (const CString& item : items) out += "\r\n" + item + "; ";
  return out;
}

// Flags are independent and their lines are joined: 0x1100 gives the overrun and the parity line.
// No known bit gives an empty text.
CString SerialErrorLines(DWORD flags) {
  static const std::pair<DWORD, const char*> kLines[] = {
      {1u << 8, "Error: OVERRUN ERROR\r\n"},         {1u << 9, "Error: FRAME ERROR\r\n"},
      {1u << 10, "Error: BREAK ERROR\r\n"},          {1u << 11, "Error: BUFFER OVERFLOW ERROR\r\n"},
      {1u << 12, "Error: PARITY ERROR\r\n"}};
  CString out;
  for (const auto& [bit, line] : kLines)
    if (flags & bit) out += line;
  return out;
}

// An empty result means either that no known flag is set or that the query failed, in which case
// the error has already been shown.
CString FormatSerialErrors(CModuleInfo* context, DWORD handle) {
  DWORD size = 4, flags = 0;
  const WORD code = orb_channel_info_ ? WORD(orb_channel_info_(handle, kFlagsItem, &size, &flags)) : kLibraryMissing;
  if (code) {
    context->ShowError(code);
    return "";
  }
  return SerialErrorLines(flags);
}

uint64_t LowerRateRepetitions(const SerialChannelRecord& r) {
  if (!r.baudRate) return 0;
  const uint64_t numerator = (uint64_t(r.charSize) + r.stopBits) * 18u * 1000u;
  // Adding the rate less one rounds the division up. For charSize 8, stopBits 1 and 9600 baud, 9 *
  // 18000 = 162000, and 162000 / 9600 = 16.875 becomes 17.
  return (numerator + r.baudRate - 1) / r.baudRate;
}

WORD OpenChannel(CModuleInfo* context, const SerialChannelRecord& r, DWORD* handle) {
  uint8_t bytes[kRecordSize];
  EncodeRecord(r, bytes);
  return tarbus::OpenChannel(context->mddHandle, kRecordSize, bytes, handle);
}

bool Transmit(CModuleInfo* context, DWORD handle, const SerialChannelRecord& r, const std::string& text,
              bool flagsWhenEmpty, const std::function<void()>& beforeError) {
  // Runs the caller's hook ahead of each error message, so a page can stop its repetition before a
  // message box starts dispatching messages.
  auto failed = [&] {
    if (beforeError) beforeError();
  };
  const bool rs485 = r.lineType == kRs485;
  // An RS-485 line must be switched to sending before the write; if that fails nothing is written.
  if (rs485) {
    if (WORD code = SwitchDirection(handle, kToTransmitting)) {
      failed();
      StopBox("Error: Unable to set output direction");
      context->ShowError(code);
      return false;
    }
  }
  DWORD count = DWORD(text.size());
  const WORD code = orb_write_channel_block_ ? WORD(orb_write_channel_block_(handle, &count, text.data())) : kLibraryMissing;
  if (code) failed();
  // Line errors are reported by their flags instead of the code. The caller chooses through
  // flagsWhenEmpty whether a box appears when there is no flag text.
  if (code == kLineErrorsCode) {
    ClearError();
    const CString flags = FormatSerialErrors(context, handle);
    if (flagsWhenEmpty || !flags.IsEmpty()) StopBox(flags);
    return false;
  }
  if (code) {
    context->ShowError(code);
    return false;
  }
  if (rs485) {
    // A failure here returns false although the text has already been written.
    if (WORD back = SwitchDirection(handle, kToReceiving)) {
      failed();
      StopBox("Error: Unable to set input direction");
      context->ShowError(back);
      return false;
    }
  }
  return true;
}

WORD Receive(DWORD handle, std::string* out) {
  char buffer[kMaxTransmit] = {};
  DWORD count = kReadBytes;
  // Cleared first, so a failed read leaves no old text. Code 0 with an empty string is how callers
  // recognise that nothing arrived.
  out->clear();
  const WORD code = orb_read_channel_block_ ? WORD(orb_read_channel_block_(handle, &count, buffer)) : kLibraryMissing;
  // The length is capped at the 200 bytes requested, and passing it explicitly keeps any zero
  // bytes in the data.
  if (code == 0) out->assign(buffer, std::min<size_t>(count, kReadBytes));
  return code;
}

WORD AcknowledgeReception(DWORD handle) { return Control(handle, kReceived); }

void ClearError() { tarbus::ClearError(); }

void AppendText(CWnd* page, int editId, const CString& text) {
  HWND edit = ::GetDlgItem(page->GetSafeHwnd(), editId);
  // The text length used as both ends of the selection puts the caret at the end with nothing
  // selected, so the replacement inserts and overwrites nothing.
  const int end = ::GetWindowTextLengthA(edit);
  ::SendMessageA(edit, EM_SETSEL, WPARAM(end), LPARAM(end));
  ::SendMessageA(edit, EM_REPLACESEL, FALSE, LPARAM(static_cast<const char*>(text)));
  ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

}  // namespace ts03

namespace {

// The sheet: the library pages, the two channels' pages and "Selftest", the same at every
// user level; the module identified before the pages; no Performance page.
class CPropsheetTS03 : public TarbusSheet<CModuleContext> {
 public:
  static constexpr tarbus::SheetRow kRow = {0x90CA0000u, tarbus::Identify::kBeforePages, false, false};

  // Build is called in this constructor's body, where virtual calls already reach this class's
  // AddOwnPages; from a base constructor they would not.
  CPropsheetTS03(WORD board, DWORD boardType, WORD slot, WORD layer) { Build(kRow, board, boardType, slot, layer); }

 protected:
  // The pages share the context pointer, but each keeps its own records and channel handles.
  void AddOwnPages() override {
    AddOwnedPage(new CProppageCom(context, 0), "Ch. A");
    AddOwnedPage(new CProppageCom(context, 1), "Ch. B");
    AddOwnedPage(new CProppageTest(context));
  }
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_ts03, CPropsheetTS03, IDI_TS03)
