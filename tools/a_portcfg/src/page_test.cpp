// The Test page: the interface's COM device opened as a terminal, with its output lines
// RTS, DTR and break and its input lines shown. A read thread and a line-state thread serve
// the open port; they hand what they learn to the page by posted messages only, so that the
// page's thread may wait for them at any time.
#include <windows.h>

#include <cstring>
#include <string>

#include "portcfg_pages.h"
#include "win32/device_io.h"
#include "win32/dos_devices.h"
#include "win32/serial_io.h"

namespace portcfg {

namespace {

constexpr int kBaud = 1004, kDataBits = 1005, kStopBits = 1006, kParity = 1007, kFlow = 1008;
constexpr int kTerminal = 1012, kOpen = 1013, kRts = 1014, kDtr = 1015, kCts = 1016, kDsr = 1017, kDcd = 1018,
              kRing = 1019, kBreakOut = 1020, kBreakIn = 1021;
// These values are the positions of the entries in the flow list that OnInitDialog fills.
// SetUpPort stores the selected position in m_flow, so reordering that list changes the handshake
// that is set.
constexpr int kFlowRtsCts = 1, kFlowXonXoff = 2;
constexpr DWORD kLineEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;
// EV_BREAK and EV_ERR are outside kLineEvents, so OnLineEvents does not read the input lines again
// for them alone.
constexpr DWORD kEventMask = kLineEvents | EV_BREAK | EV_ERR;  // 0x1F8
// It serves three times: as the gap that ends a read, as the time between two releases in
// EndWorker, and as a worker's pause after a failed request.
constexpr DWORD kReadIntervalMs = 50;
// How long a typed character may take to leave before it is dropped.
constexpr DWORD kCharWriteMs = 500;
// One less than 64, so that ReadThread can put a zero byte behind a full read.
constexpr DWORD kReadBytes = 63;
// What the workers post to the page.
constexpr UINT UM_TERM_RECEIVED = WM_APP + 0x21;  // text waits in the page's buffer
constexpr UINT UM_TERM_EVENTS = WM_APP + 0x22;    // wParam: the line-state events

// The port handle is shared by the page's thread and both workers, hence the atomic access.
// INVALID_HANDLE_VALUE doubles as the signal to stop: each worker loads the handle again before
// every request and ends when it finds that value.
HANDLE PortOf(const PortInterface& ifc) { return __atomic_load_n(&ifc.port, __ATOMIC_ACQUIRE); }
void SetPort(PortInterface& ifc, HANDLE h) { __atomic_store_n(&ifc.port, h, __ATOMIC_RELEASE); }

// BM_SETSTATE only draws the button pressed or raised. It raises no BN_CLICKED, so showing a state
// does not run a click handler.
void SetButton(HWND page, int id, bool on) {
  HWND button = ::GetDlgItem(page, id);
  ::SetWindowTextA(button, on ? "ON" : "OFF");
  ::SendMessageA(button, BM_SETSTATE, on ? TRUE : FALSE, 0);
}

// Ends a worker: until it has ended, `release` runs again every read interval, so that a
// request the worker started after the first release is released too.
void EndWorker(HANDLE& thread, HANDLE port, void (*release)(HANDLE)) {
  // The thread is null when its creation failed or was never reached, as for the line-state thread
  // after the read thread could not start.
  if (!thread) return;
  while (::WaitForSingleObject(thread, kReadIntervalMs) == WAIT_TIMEOUT) release(port);
  ::CloseHandle(thread);
  thread = nullptr;
}

}  // namespace

// The page gets the character first, by a synchronous SendMessage, so the edit control handles it
// only after OnTermChar has sent or dropped it.
LRESULT CTermEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && GetParent()) GetParent()->SendMessage(UM_TERM_CHAR, wParam, lParam);
  return CEdit::WindowProc(message, wParam, lParam);
}

CPPageTest::CPPageTest(PortInterface& ifc) : CPropertyPage(IDD_PAGE_TEST), m_ifc(ifc) {}

BOOL CPPageTest::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Subclassing routes the control's messages through CTermEdit::WindowProc; without it no typed
  // character would reach the port.
  m_terminal.SubclassDlgItem(kTerminal, this);
  // Each entry carries its DCB value as item data, which Selected reads back, so the visible text
  // is never parsed.
  auto fill = [&](int id, std::initializer_list<std::pair<const char*, DWORD>> entries, int selected) {
    HWND list = ::GetDlgItem(m_hWnd, id);
    for (const auto& [text, data] : entries) {
      // The index comes from the list itself, because a sorting list may insert the text somewhere
      // other than at its end.
      const int at = int(::SendMessageA(list, CB_ADDSTRING, 0, LPARAM(text)));
      ::SendMessageA(list, CB_SETITEMDATA, WPARAM(at), LPARAM(data));
    }
    ::SendMessageA(list, CB_SETCURSEL, WPARAM(selected), 0);
  };
  // Position 5, counted from 0, is 9600.
  fill(kBaud,
       {{"300", 300}, {"600", 600}, {"1200", 1200}, {"2400", 2400}, {"4800", 4800}, {"9600", 9600},
        {"19200", 19200}, {"38400", 38400}, {"57600", 57600}, {"115200", 115200}},
       5);
  fill(kDataBits, {{"7", 7}, {"8", 8}}, 1);
  fill(kStopBits, {{"1", ONESTOPBIT}, {"1.5", ONE5STOPBITS}, {"2", TWOSTOPBITS}}, 0);
  fill(kParity, {{"NONE", NOPARITY}, {"ODD", ODDPARITY}, {"EVEN", EVENPARITY}}, 0);
  fill(kFlow, {{"NONE", 0}, {"RTS/CTS", 1}, {"XON/XOFF", 2}}, 0);
  SetPortUi(false);
  return TRUE;
}

BOOL CPPageTest::OnSetActive() {
  // Opening needs a device the driver knows, running programs and no change still pending. The
  // test is repeated each time the page is activated, since the state may differ by then.
  const bool usable = (m_ifc.state & kDriverKnowsDevice) && (m_ifc.state & kProgramsRunning) && !(m_ifc.state & kChanged);
  ::EnableWindow(::GetDlgItem(m_hWnd, kOpen), usable ? TRUE : FALSE);
  return CPropertyPage::OnSetActive();
}

void CPPageTest::SetPortUi(bool open) {
  ::SetDlgItemTextA(m_hWnd, kOpen, open ? "C&lose" : "&Open");
  ::EnableWindow(::GetDlgItem(m_hWnd, kTerminal), open ? TRUE : FALSE);
  // Under RTS/CTS both buttons show "Auto" and are locked. Otherwise they start as "ON", which
  // agrees with the lines SetUpPort raises and with the m_outputs value OnOpen sets.
  const bool manual = open && m_flow != kFlowRtsCts;
  for (int id : {kRts, kDtr}) {
    ::SetDlgItemTextA(m_hWnd, id, manual ? "ON" : "Auto");
    ::EnableWindow(::GetDlgItem(m_hWnd, id), manual ? TRUE : FALSE);
  }
  ::EnableWindow(::GetDlgItem(m_hWnd, kBreakOut), TRUE);
  ::SetDlgItemTextA(m_hWnd, kBreakOut, "OFF");
  // SetUpPort reads these lists only while opening, so they are locked until the port is closed.
  for (int id : {kBaud, kDataBits, kStopBits, kParity, kFlow}) ::EnableWindow(::GetDlgItem(m_hWnd, id), open ? FALSE : TRUE);
}

DWORD CPPageTest::Selected(int id) const {
  HWND list = ::GetDlgItem(m_hWnd, id);
  // Without a selection the answer is CB_ERR, which is -1; entry 0 is used then, for the baud rate
  // 300.
  const LRESULT at = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
  return DWORD(::SendMessageA(list, CB_GETITEMDATA, WPARAM(at < 0 ? 0 : at), 0));
}

// Applies the page's selections to the freshly opened port. It returns false at the first call
// that fails and leaves the handle open; OnOpen then has ClosePort clean up.
bool CPPageTest::SetUpPort(HANDLE port) {
  m_flow = int(::SendMessageA(::GetDlgItem(m_hWnd, kFlow), CB_GETCURSEL, 0, 0));
  COMMPROP properties{};
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Reading the current DCB first keeps valid values in the fields that are not assigned below.
  if (!::GetCommProperties(port, &properties) || !::GetCommState(port, &dcb)) return false;
  dcb.BaudRate = Selected(kBaud);
  dcb.ByteSize = BYTE(Selected(kDataBits));
  dcb.Parity = BYTE(Selected(kParity));
  dcb.StopBits = BYTE(Selected(kStopBits));
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  // With the handshake the driver moves RTS itself, which is why SetPortUi takes the button away
  // from the user.
  dcb.fRtsControl = m_flow == kFlowRtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  dcb.fOutxCtsFlow = m_flow == kFlowRtsCts;
  dcb.fOutX = dcb.fInX = m_flow == kFlowXonXoff;
  dcb.fOutxDsrFlow = 0;
  dcb.fDsrSensitivity = 0;
  dcb.fTXContinueOnXoff = 0;
  // This only turns off the checking of received parity; the parity chosen above still applies to
  // the frame.
  dcb.fParity = 0;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fAbortOnError = 1;
  // XoffLim counts free bytes and XonLim waiting ones. In the 128-byte input queue requested
  // below, the sender is held when fewer than 96 bytes are free, that is when more than 32 wait.
  dcb.XonLim = 32;
  dcb.XoffLim = 96;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.ErrorChar = dcb.EofChar = dcb.EvtChar = 0;
  // With only the interval set, a read ends at 63 bytes or 50 ms after the last byte received, but
  // on a silent line it stays pending without limit. Writes have no limit either, so OnTermChar
  // keeps its own.
  COMMTIMEOUTS timeouts{kReadIntervalMs, 0, 0, 0, 0};
  return ::SetCommMask(port, kEventMask) && ::SetCommState(port, &dcb) && ::SetupComm(port, 128, 128) &&
         ::PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR) &&
         ::SetCommTimeouts(port, &timeouts);
}

// The one button both opens and closes, depending on m_open. Whatever the outcome, SetPortUi
// finally brings the controls in line with m_open.
void CPPageTest::OnOpen() {
  // strnlen bounds the copy, because a completely filled name field has no zero byte.
  const std::string com(m_ifc.comName, strnlen(m_ifc.comName, sizeof m_ifc.comName));
  char target[260];
  if (!::QueryDosDeviceA(com.c_str(), target, sizeof target)) {
    const std::string device(m_ifc.deviceName, strnlen(m_ifc.deviceName, sizeof m_ifc.deviceName));
    // The part behind the six letters of "Device" is the number: "Device3" gives
    // "\Device\QvxCom3". The raw flag makes Windows take this path as it stands.
    const std::string path = "\\Device\\QvxCom" + (device.size() > 6 ? device.substr(6) : std::string());
    ::DefineDosDeviceA(DDD_RAW_TARGET_PATH, com.c_str(), path.c_str());
  }
  if (m_open) {
    ClosePort();
    m_open = false;
  } else {
    // The "\\.\" prefix is needed for COM10 and above, which cannot be opened by their bare names.
    const std::string name = "\\\\.\\" + com;
    // Overlapped mode lets a read, an event wait and a write be pending on the handle together. In
    // synchronous mode the waiting ModemThread would hold up the other requests.
    HANDLE port = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (port != INVALID_HANDLE_VALUE) {
      // The handle must be published before the threads start, or they would see
      // INVALID_HANDLE_VALUE and end at once. It also lets ClosePort find the handle if SetUpPort
      // fails.
      SetPort(m_ifc, port);
      if (SetUpPort(port)) {
        m_open = true;
        m_outputs = kOutRts | kOutDtr;
        // The event wait reports changes only, so the levels present at opening have to be read
        // once here.
        ShowInputLines();
        m_readThread = ::CreateThread(nullptr, 0, ReadThread, this, 0, nullptr);
        m_modemThread = m_readThread ? ::CreateThread(nullptr, 0, ModemThread, this, 0, nullptr) : nullptr;
        // One worker alone is not enough. If the second thread cannot be created, ClosePort below
        // also ends the read thread already running.
        if (!m_modemThread) m_open = false;
      }
    }
    if (!m_open) {
      ClosePort();
      MessageBox("ERROR: Could not open\nserial interface!", "Quorva communication", MB_OK);
    }
  }
  SetPortUi(m_open);
}

// The order matters: withdraw the handle, release and await each worker, and only then close the
// handle, because the workers go on using their own copy of it until they end.
void CPPageTest::ClosePort() {
  HANDLE port = PortOf(m_ifc);
  // This makes repeated calls harmless: WM_DESTROY after WM_CLOSE finds no port and returns.
  if (port == INVALID_HANDLE_VALUE || !port) return;
  SetPort(m_ifc, INVALID_HANDLE_VALUE);  // the workers see it and end
  ::PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  // The abort completes the pending ReadFile with an error. The thread then pauses, loads the
  // handle, finds it withdrawn and ends.
  EndWorker(m_readThread, port, [](HANDLE p) { ::PurgeComm(p, PURGE_RXABORT); });
  ::SetCommMask(port, 0);  // releases the pending event wait
  EndWorker(m_modemThread, port, [](HANDLE p) { ::SetCommMask(p, 0); });
  ::CloseHandle(port);
  m_open = false;
}

// Collects received bytes in m_received and posts a note for OnReceived to fetch them. The endless
// wait on the event relies on ClosePort aborting the read.
DWORD WINAPI CPPageTest::ReadThread(LPVOID context) {
  auto* page = static_cast<CPPageTest*>(context);
  OVERLAPPED ov{};
  ov.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  char buffer[kReadBytes + 1];
  for (HANDLE port; (port = PortOf(page->m_ifc)) != INVALID_HANDLE_VALUE;) {
    DWORD got = 0;
    BOOL ok = ::ReadFile(port, buffer, kReadBytes, &got, &ov);
    if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
      ::WaitForSingleObject(ov.hEvent, INFINITE);
      ::ResetEvent(ov.hEvent);
      // The event has already signalled completion, so no further wait is asked for.
      ok = ::GetOverlappedResult(port, &ov, &got, FALSE);
    }
    if (!ok) {
      ::Sleep(kReadIntervalMs);  // a vanished device does not make the thread spin
      continue;
    }
    if (!got) continue;
    // At most 63 bytes were read, so the zero byte falls within the 64-byte buffer.
    buffer[got] = '\0';
    {
      // The lock covers the append alone; OnReceived takes the same lock to empty the string.
      std::lock_guard<std::mutex> lock(page->m_receivedMutex);
      page->m_received += buffer;
    }
    ::PostMessageA(page->m_hWnd, UM_TERM_RECEIVED, 0, 0);
  }
  ::CloseHandle(ov.hEvent);
  return 0;
}

// Waits for line events and posts their mask to the page. It ends like ReadThread, but its pending
// wait is released by a change of the event mask.
DWORD WINAPI CPPageTest::ModemThread(LPVOID context) {
  auto* page = static_cast<CPPageTest*>(context);
  OVERLAPPED ov{};
  ov.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  for (HANDLE port; (port = PortOf(page->m_ifc)) != INVALID_HANDLE_VALUE;) {
    // The driver fills this variable when the wait completes, so it must stay in place until then;
    // the loop does not leave this pass earlier.
    DWORD events = 0;
    BOOL ok = ::WaitCommEvent(port, &events, &ov);
    if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
      ::WaitForSingleObject(ov.hEvent, INFINITE);
      ::ResetEvent(ov.hEvent);
      // The byte count means nothing for an event wait; the result is in events.
      DWORD unused = 0;
      ok = ::GetOverlappedResult(port, &ov, &unused, FALSE);
    }
    if (!ok) {
      ::Sleep(kReadIntervalMs);
      continue;
    }
    // SetCommMask(port, 0) in ClosePort completes the wait with an empty mask, which is not worth
    // a message.
    if (events) ::PostMessageA(page->m_hWnd, UM_TERM_EVENTS, WPARAM(events), 0);
  }
  ::CloseHandle(ov.hEvent);
  return 0;
}

// Reads the levels from the port, because an event tells only that a line changed and not to which
// level. Without a port, or if the query fails, status stays 0 and the four lines show OFF.
void CPPageTest::ShowInputLines() {
  DWORD status = 0;
  const HANDLE port = PortOf(m_ifc);
  if (port != INVALID_HANDLE_VALUE) ::GetCommModemStatus(port, &status);
  SetButton(m_hWnd, kCts, status & MS_CTS_ON);
  SetButton(m_hWnd, kDsr, status & MS_DSR_ON);
  SetButton(m_hWnd, kRing, status & MS_RING_ON);
  SetButton(m_hWnd, kDcd, status & MS_RLSD_ON);
}

// Shows the states asked for in m_outputs; nothing is read back from the port.
void CPPageTest::ShowOutputLines() {
  ::SetDlgItemTextA(m_hWnd, kRts, (m_outputs & kOutRts) ? "ON" : "OFF");
  ::SetDlgItemTextA(m_hWnd, kDtr, (m_outputs & kOutDtr) ? "ON" : "OFF");
  ::SetDlgItemTextA(m_hWnd, kBreakOut, (m_outputs & kOutBreak) ? "ON" : "OFF");
}

void CPPageTest::OnRts() {
  m_outputs ^= kOutRts;
  const HANDLE port = PortOf(m_ifc);
  DWORD returned = 0;
  if (port != INVALID_HANDLE_VALUE)
    ::DeviceIoControl(port, (m_outputs & kOutRts) ? IOCTL_SERIAL_SET_RTS : IOCTL_SERIAL_CLR_RTS, nullptr, 0, nullptr,
                      0, &returned, nullptr);
  ShowOutputLines();
}

// DTR follows its button as RTS does, so that the far end sees it.
void CPPageTest::OnDtr() {
  m_outputs ^= kOutDtr;
  const HANDLE port = PortOf(m_ifc);
  if (port != INVALID_HANDLE_VALUE) ::EscapeCommFunction(port, (m_outputs & kOutDtr) ? SETDTR : CLRDTR);
  ShowOutputLines();
}

void CPPageTest::OnBreak() {
  // This button stays enabled while the port is closed. A click then changes only the flag and its
  // text, and the next opening sets m_outputs anew without break.
  m_outputs ^= kOutBreak;
  const HANDLE port = PortOf(m_ifc);
  if (port != INVALID_HANDLE_VALUE) {
    // The break lasts until ClearCommBreak, so a second click is needed to end it.
    if (m_outputs & kOutBreak) ::SetCommBreak(port);
    else ::ClearCommBreak(port);
  }
  ShowOutputLines();
}

// A typed character leaves as one byte; one that cannot leave within kCharWriteMs (flow
// control holds it) is aborted and dropped, so that the page stays usable.
void CPPageTest::OnTermChar(WPARAM character) {
  const HANDLE port = PortOf(m_ifc);
  if (!m_open || port == INVALID_HANDLE_VALUE) return;
  OVERLAPPED ov{};
  ov.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const char byte = char(character & 0xFF);
  DWORD written = 0;
  if (!::WriteFile(port, &byte, 1, &written, &ov) && ::GetLastError() == ERROR_IO_PENDING) {
    // The OVERLAPPED and the byte lie on this stack frame, so the final call waits for completion
    // even after the abort; returning earlier would leave the driver with dead memory.
    if (::WaitForSingleObject(ov.hEvent, kCharWriteMs) == WAIT_TIMEOUT) ::PurgeComm(port, PURGE_TXABORT);
    ::GetOverlappedResult(port, &ov, &written, TRUE);
  }
  ::CloseHandle(ov.hEvent);
}

void CPPageTest::OnReceived() {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(m_receivedMutex);
    // Swapping empties the shared buffer in one short step, so the read thread is not held up
    // while the edit control is updated.
    text.swap(m_received);
  }
  // Two posts may be served by one fetch: if two pieces arrive before the first message is
  // handled, the second message finds nothing.
  if (text.empty() || !m_terminal.m_hWnd) return;
  const int end = ::GetWindowTextLengthA(m_terminal.m_hWnd);
  // An empty selection at the end makes ReplaceSel append, wherever the user had placed the caret.
  m_terminal.SetSel(end, end);
  m_terminal.ReplaceSel(text.c_str());
}

void CPPageTest::OnLineEvents(DWORD events) {
  if (events & kLineEvents) ShowInputLines();
  // The break display follows the latest message: events 0x40 turn it on, and a following 0x08, a
  // CTS change without break, turns it off.
  SetButton(m_hWnd, kBreakIn, (events & EV_BREAK) != 0);
}

// Receives the workers' posted messages, the characters from the terminal and the button clicks.
// Messages not answered here go on to the property page, and so do WM_CLOSE and WM_DESTROY after
// the port is closed.
LRESULT CPPageTest::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UM_TERM_CHAR:
      OnTermChar(wParam);
      return 0;
    case UM_TERM_RECEIVED:
      OnReceived();
      return 0;
    case UM_TERM_EVENTS:
      OnLineEvents(DWORD(wParam));
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case kOpen: OnOpen(); return 0;
          case kRts: OnRts(); return 0;
          case kDtr: OnDtr(); return 0;
          case kBreakOut: OnBreak(); return 0;
          default: break;
        }
      }
      break;
    case WM_CLOSE:
      ClosePort();
      SetPortUi(false);
      break;
    // The workers post to this window, so they have to end before it is gone.
    case WM_DESTROY:
      ClosePort();
      break;
    default:
      break;
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

}  // namespace portcfg
