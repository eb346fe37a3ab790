// The clean-boot and Windows CE update wizards and their exports.
#include "boot_wizards.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "a_tmodule.h"
#include "boot_wizard_resource.h"

namespace {

// Drives two modal wizards that talk to a board's boot monitor over a serial port. Each start page
// collects its choices and opens the port in OnWizardNext; the next page polls the handshake from
// a timer until the expected first byte arrives, 'S' for the clean boot and 'M' for the Windows CE
// update. The clean boot ends there, while the update goes on to a page whose timer steps through
// erasing, writing and checking the image before it replaces the info header. The clean-boot port
// is kept in its reset page; the update's pages share one CWinceUpdateContext.
constexpr UINT_PTR kTimer = 1;
constexpr uint32_t kHeaderAddress = 0x20000;
constexpr uint32_t kHeaderSize = 96;
// Bytes per write and per read-back. ReadMemory refuses requests above kReadLimit, also 10000, so
// raising this value alone would make the check of every full block fail.
constexpr uint32_t kBlock = 10000;
constexpr uint32_t kFsStart = 0x1000000;
constexpr uint32_t kFsBlock = 0x40000;
// The 63 blocks of 0x40000 bytes start at 0x1000000: the last one begins at 0x1F80000 and the area
// ends at 0x1FC0000.
constexpr int kFsBlocks = 63;
// One of these two words goes into the info header at offset 64 just before the header is written,
// depending on whether the image is compressed.
constexpr uint32_t kKindCompressed = 0xFFFFFFF8u;
constexpr uint32_t kKindPlain = 0xFFFFFFFCu;
const char* const kPorts[] = {"COM1", "COM2", "COM3", "COM4"};

// The flags replace the whole button set, so 0 disables both Back and Next. The message is posted,
// not sent, so that it is handled after the page notification in progress, when the sheet has
// finished its own activation work. Without a sheet window nothing happens.
void PostButtons(CPropertySheet* sheet, DWORD flags) {
  if (sheet && sheet->GetSafeHwnd()) sheet->PostMessage(PSM_SETWIZBUTTONS, 0, LPARAM(flags));
}

void StopBox(const char* text) { AfxMessageBox(text, MB_OK | MB_ICONSTOP); }

}  // namespace

// ---- Clean boot: Start page ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CProppageCleanBootStart, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageCleanBootStart, CPropertyPage)
  ON_CBN_SELCHANGE(IDC_CLEANBOOT_PORT, OnSelchangeComboPort)
END_MESSAGE_MAP()

CProppageCleanBootStart::CProppageCleanBootStart() : CPropertyPage(IDD_CLEANBOOT_START) {}
CProppageCleanBootStart::~CProppageCleanBootStart() = default;

void CProppageCleanBootStart::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CLEANBOOT_INTRO, introText);
  DDX_Control(pDX, IDC_CLEANBOOT_PORT, portList);
}

BOOL CProppageCleanBootStart::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  introText.SetWindowText("To perform a clean boot of the ORB-16\n\rswitch off the carrier board\n\rand connect a serial cable");
  for (const char* port : kPorts) portList.AddString(port);
  // Next stays off until OnSelchangeComboPort sees a port.
  PostButtons(sheet, 0);
  return TRUE;
}

BOOL CProppageCleanBootStart::OnKillActive() { return CPropertyPage::OnKillActive(); }

void CProppageCleanBootStart::OnSelchangeComboPort() {
  // GetCurSel gives -1 when nothing is selected; the name then stays empty and Next is not
  // enabled.
  int sel = portList.GetCurSel();
  portName.Empty();
  if (sel >= 0) portList.GetLBText(sel, portName);
  if (!portName.IsEmpty()) PostButtons(sheet, PSWIZB_NEXT);
}

// The handle goes straight into the reset page, which uses and closes it. Returning -1 keeps the
// wizard on this page so that another port can be chosen; OpenPort has already shown the reason.
LRESULT CProppageCleanBootStart::OnWizardNext() {
  COMMTIMEOUTS timeouts;
  DCB dcb;
  if (!bootlink::OpenPort(portName, bootlink::kCleanBootBaud, &resetPage->port, &timeouts, &dcb)) return -1;
  return CPropertyPage::OnWizardNext();
}

// ---- Clean boot: Reset page ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CProppageCleanBootReset, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageCleanBootReset, CPropertyPage)
  ON_BN_CLICKED(IDC_CLEANBOOT_START, OnButtonStart)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CProppageCleanBootReset::CProppageCleanBootReset() : CPropertyPage(IDD_CLEANBOOT_RESET) {}
CProppageCleanBootReset::~CProppageCleanBootReset() = default;

// Also sets the opening text and turns the buttons off, as the page has no OnInitDialog of its own
// to do it.
void CProppageCleanBootReset::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CLEANBOOT_START, startButton);
  DDX_Control(pDX, IDC_CLEANBOOT_STATUS, statusText);
  DDX_Control(pDX, IDC_CLEANBOOT_PROGRESS, progress);
  statusText.SetWindowText("Press start and switch on ORB-16");
  PostButtons(sheet, 0);
}

void CProppageCleanBootReset::OnButtonStart() {
  state = 1;
  // With the button disabled, no second run can be started while the timer is at work.
  startButton.EnableWindow(FALSE);
  SetTimer(kTimer, 1, nullptr);
}

// Does one step per tick. The timer is killed first and armed again only at the end, so a slow
// exchange or an open message box cannot lead to overlapping ticks. State 1 only changes the text,
// which lets the window repaint before state 3 blocks in the handshake; state 3 then repeats at 10
// ms intervals until 'S' comes.
void CProppageCleanBootReset::OnTimer(UINT_PTR) {
  KillTimer(kTimer);
  if (state == 1) {
    statusText.SetWindowText("Trying to connect...");
    state = 3;
  } else if (state == 3) {
    uint8_t first = 0;
    bootlink::Handshake r = bootlink::Exchange(port, answer, &first);
    // The exchange has shown its message already; returning without arming the timer ends the
    // polling.
    if (r == bootlink::Handshake::Failed) return;
    if (r == bootlink::Handshake::Answer && first == 'S') {
      bootlink::ClosePort(&port);
      statusText.SetWindowText("Clean Boot successful.");
      PostButtons(sheet, PSWIZB_FINISH);
      return;
    }
  }
  if (state != 4) SetTimer(kTimer, 10, nullptr);
}

// Stops the polling before it closes the port, so that no later tick uses a closed handle. State 4
// also keeps OnTimer from arming the timer again.
void CProppageCleanBootReset::Stop() {
  if (state != 0 && state != 4) {
    state = 4;
    KillTimer(kTimer);
  }
  bootlink::ClosePort(&port);
}

BOOL CProppageCleanBootReset::OnKillActive() {
  Stop();
  return CPropertyPage::OnKillActive();
}

void CProppageCleanBootReset::OnCancel() {
  Stop();
  CPropertyPage::OnCancel();
}

void CProppageCleanBootReset::OnOK() {
  bootlink::ClosePort(&port);
  CPropertyPage::OnOK();
}

// ---- Windows CE update: Start page --------------------------------------------------------------

IMPLEMENT_DYNCREATE(CProppageWinceUpdateStart, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageWinceUpdateStart, CPropertyPage)
  ON_CBN_SELCHANGE(IDC_WINCE_PORT, OnSelchangeComboPort)
  ON_BN_CLICKED(IDC_WINCE_BROWSE, OnButtonBrowse)
  ON_BN_CLICKED(IDC_WINCE_ERASE_FS, OnCheckEraseFlash)
END_MESSAGE_MAP()

CProppageWinceUpdateStart::CProppageWinceUpdateStart() : CPropertyPage(IDD_WINCE_START) {}
CProppageWinceUpdateStart::~CProppageWinceUpdateStart() = default;

void CProppageWinceUpdateStart::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WINCE_BROWSE, browseButton);
  DDX_Control(pDX, IDC_WINCE_IMAGE, imageEdit);
  DDX_Control(pDX, IDC_WINCE_INTRO, introText);
  DDX_Control(pDX, IDC_WINCE_PORT, portList);
  DDX_Check(pDX, IDC_WINCE_ERASE_FS, eraseOnly);
}

BOOL CProppageWinceUpdateStart::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  introText.SetWindowText(
      "To update the Windows CE Image please make a serial connection to the ORB-P14.\r\nSelect the serial PC port of the "
      "connection and select the new Windows CE Image.\r\nTo just erase the Flash FS select the checkbox below.");
  for (const char* port : kPorts) portList.AddString(port);
  PostButtons(sheet, 0);
  return TRUE;
}

BOOL CProppageWinceUpdateStart::OnKillActive() { return CPropertyPage::OnKillActive(); }

// Next needs a port and either an image path or the erase-only choice, which works without an
// image.
void CProppageWinceUpdateStart::UpdateWizardButtons() {
  CString port, image;
  portList.GetWindowText(port);
  imageEdit.GetWindowText(image);
  if (!port.IsEmpty() && (!image.IsEmpty() || eraseOnly == 1)) PostButtons(sheet, PSWIZB_NEXT);
}

void CProppageWinceUpdateStart::OnSelchangeComboPort() { UpdateWizardButtons(); }

void CProppageWinceUpdateStart::OnButtonBrowse() {
  std::vector<char> name(4096, '\0');
  // The buffer holds the name first shown in the dialog and then receives the chosen path. It
  // reaches the edit field only when the dialog is confirmed, so cancelling keeps an earlier path.
  std::strcpy(name.data(), "*.bin");
  std::string filter("Image (*.bin)|*.bin||");
  // The common dialog expects strings separated by null characters with an empty one at the end:
  // "Image (*.bin)", "*.bin", "". The std::string keeps its full length across the embedded nulls,
  // so c_str() hands over the whole list.
  std::replace(filter.begin(), filter.end(), '|', '\0');
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = DWORD(name.size());
  ofn.lpstrDefExt = "bin";
  ofn.Flags = OFN_HIDEREADONLY;
  if (GetOpenFileNameA(&ofn)) imageEdit.SetWindowText(name.data());
  UpdateWizardButtons();
}

void CProppageWinceUpdateStart::OnCheckEraseFlash() {
  // A click does not run the data exchange, so the member is refreshed by hand here;
  // UpdateWizardButtons and OnWizardNext both read it.
  eraseOnly = IsDlgButtonChecked(IDC_WINCE_ERASE_FS) == BST_CHECKED ? 1 : 0;
  imageEdit.EnableWindow(eraseOnly ? FALSE : TRUE);
  browseButton.EnableWindow(eraseOnly ? FALSE : TRUE);
  if (eraseOnly == 1) UpdateWizardButtons();
}

// Puts the job's inputs into the shared context, where the update page finds the path and the
// erase flag. If the port cannot be opened, -1 keeps this page and the next attempt overwrites
// them.
LRESULT CProppageWinceUpdateStart::OnWizardNext() {
  portList.GetWindowText(context->portName);
  imageEdit.GetWindowText(context->imagePath);
  context->eraseOnly = eraseOnly;
  if (!bootlink::OpenPort(context->portName, bootlink::kWinceBaud, &context->port, &context->timeouts,
                          &context->lineSettings))
    return -1;
  return CPropertyPage::OnWizardNext();
}

// ---- Windows CE update: Reset page --------------------------------------------------------------

IMPLEMENT_DYNCREATE(CProppageWinceUpdateReset, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageWinceUpdateReset, CPropertyPage)
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_WINCE_RESET_START, OnButtonStart)
END_MESSAGE_MAP()

CProppageWinceUpdateReset::CProppageWinceUpdateReset() : CPropertyPage(IDD_WINCE_RESET) {}
CProppageWinceUpdateReset::~CProppageWinceUpdateReset() = default;

void CProppageWinceUpdateReset::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WINCE_RESET_START, startButton);
  DDX_Control(pDX, IDC_WINCE_RESET_STATUS, statusText);
  DDX_Control(pDX, IDC_WINCE_RESET_PROGRESS, progress);
}

BOOL CProppageWinceUpdateReset::OnSetActive() {
  PostButtons(sheet, 0);
  statusText.SetWindowText(
      "Trying to connect ORB-P14. Please press the \"Start\" button and perform a hardware reset and wait for "
      "connection.");
  return CPropertyPage::OnSetActive();
}

void CProppageWinceUpdateReset::OnButtonStart() {
  startButton.EnableWindow(FALSE);
  SetTimer(kTimer, 1, nullptr);
}

// Tries one handshake per tick and comes back 10 ms later if there is no answer or the first byte
// is not 'M'. The progress bar only shows activity: no range is set, so with the control's
// defaults of 0 to 100 in steps of 10 it keeps starting over.
void CProppageWinceUpdateReset::OnTimer(UINT_PTR) {
  KillTimer(kTimer);
  statusText.SetWindowText("Trying to connect ORB-P14 ...");
  progress.StepIt();
  uint8_t answer[100];
  uint8_t first = 0;
  bootlink::Handshake r = bootlink::Exchange(context->port, answer, &first);
  if (r == bootlink::Handshake::Failed) return;
  if (r == bootlink::Handshake::Answer && first == 'M') {
    // The update page takes the header version and the image's flash address from this block, so
    // Next is offered only once it has been read. After a failed read Start is enabled again for a
    // new handshake.
    if (context->ReadMemory(kHeaderAddress, kHeaderSize, context->header.bytes) != 0) {
      StopBox("Error accessing Flash of ORB-P14. Please try again.");
      startButton.EnableWindow(TRUE);
      return;
    }
    statusText.SetWindowText("Connection established successfully.");
    PostButtons(sheet, PSWIZB_NEXT);
    startButton.ShowWindow(SW_HIDE);
    progress.ShowWindow(SW_HIDE);
    return;
  }
  SetTimer(kTimer, 10, nullptr);
}

// ---- Windows CE update: Update page -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CProppageWinceUpdateUpdate, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageWinceUpdateUpdate, CPropertyPage)
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_WINCE_UPDATE_START, OnButtonStart)
END_MESSAGE_MAP()

CProppageWinceUpdateUpdate::CProppageWinceUpdateUpdate() : CPropertyPage(IDD_WINCE_UPDATE) {}
CProppageWinceUpdateUpdate::~CProppageWinceUpdateUpdate() = default;

void CProppageWinceUpdateUpdate::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WINCE_UPDATE_TIME, timeText);
  DDX_Control(pDX, IDC_WINCE_UPDATE_START, startButton);
  DDX_Control(pDX, IDC_WINCE_UPDATE_STATUS, statusText);
  DDX_Control(pDX, IDC_WINCE_UPDATE_PROGRESS, progress);
}

// Repaints at once, because the monitor commands that follow block the message loop and the text
// would otherwise appear only after them.
void CProppageWinceUpdateUpdate::SetStatus(const char* text) {
  statusText.SetWindowText(text);
  statusText.UpdateWindow();
}

// Prepares the job without touching the flash. An erase-only job needs just the progress range; an
// update loads the image and checks the header version, and disables Start if either fails.
BOOL CProppageWinceUpdateUpdate::OnSetActive() {
  eraseOnly = context->eraseOnly;
  PostButtons(sheet, 0);
  statusText.SetWindowText(eraseOnly == 1 ? "Press the \"Start\" button to start erasing Flash file system."
                                          : "Press the \"Start\" button to start updating Windows CE Image.");
  if (eraseOnly == 1) {
    progress.SetRange32(0, 64);
    progress.SetStep(1);
    return CPropertyPage::OnSetActive();
  }
  // The whole image, read before anything is erased: an image that cannot be read leaves
  // only Cancel.
  context->ReleaseImage();
  context->compressed = 0;
  context->imageSize = 0;
  bool readable = context->imageFile.Open(context->imagePath, CFile::modeRead | CFile::typeBinary | CFile::shareDenyWrite);
  DWORD length = readable ? context->imageFile.GetLength() : 0;
  if (readable && length > 0) {
    context->imageBuffer = new uint8_t[size_t(length) + 10];
    UINT got = 0;
    try {
      got = context->imageFile.Read(context->imageBuffer, length);
    } catch (CException* e) {
      e->Delete();
      got = 0;
    }
    context->imageSize = got;
    readable = got == length;
  } else {
    readable = false;
  }
  // Abort closes the file without throwing, also when Open failed, so the same CFile can be opened
  // again if the page is activated once more.
  context->imageFile.Abort();
  if (!readable) {
    context->ReleaseImage();
    StopBox("Error.\r\nUnable to read the Windows CE image file.");
    startButton.EnableWindow(FALSE);
    return CPropertyPage::OnSetActive();
  }
  // Offset 76 is what ImageLength() returns. From here on it holds the new image's size, which
  // sets how much flash state 1 erases and goes back to the board in state 4; ImageStart() stays
  // as the board reported it.
  context->header.Set(76, length);
  const uint32_t version = context->header.Version();
  if (version != 1 && version != 2) {
    // A header of another layout is neither erased nor rewritten.
    context->ReleaseImage();
    StopBox("Error.\r\nWrong 'info-header' version, please update KRT32.");
    startButton.EnableWindow(FALSE);
    return CPropertyPage::OnSetActive();
  }
  // One step per block: an image of 1000000 bytes gives a range of 0 to 100.
  progress.SetRange32(0, int(length / kBlock));
  progress.SetStep(1);
  startTime = CTime::GetCurrentTime();
  // The size test comes first so that memcmp stays within the loaded bytes. The image is written
  // unchanged either way; only the status text and the header's kind word differ.
  if (context->imageSize >= 4 && std::memcmp(context->imageBuffer, "SCOZ", 4) == 0) context->compressed = 1;
  return CPropertyPage::OnSetActive();
}

void CProppageWinceUpdateUpdate::OnButtonStart() {
  context->state = 1;
  startButton.EnableWindow(FALSE);
  SetTimer(kTimer, 1, nullptr);
}

void CProppageWinceUpdateUpdate::StopJob() { context->ReleaseImage(); }

// Runs one state per tick: 1 erases, 2 writes one block, 3 erases the info header, 4 writes it, 5
// reports the end of an erase-only job. Returning between ticks lets the window repaint and take
// input. The header is replaced last, so the board keeps its old one until the whole image has
// been written and read back correctly. A failed update step calls StopJob and leaves the timer
// off.
void CProppageWinceUpdateUpdate::OnTimer(UINT_PTR) {
  KillTimer(kTimer);
  WinceInfoHeader& header = context->header;
  switch (context->state) {
    case 1:
      if (eraseOnly == 1) {
        SetStatus("Erasing Flash FS ...");
        bool failed = false;
        // All blocks are erased within this one tick, and the first error ends the loop. Finish is
        // offered in both cases, but only a full pass arms the tick that reports success in state
        // 5.
        for (int i = 0; i < kFsBlocks; ++i) {
          const uint32_t start = kFsStart + uint32_t(i) * kFsBlock;
          if (context->MonitorCommand(start, start + kFsBlock) != 0) {
            StopBox("Error.\r\nError at erasing flash. Please try again.");
            failed = true;
            break;
          }
          progress.StepIt();
        }
        context->state = 5;
        PostButtons(sheet, PSWIZB_FINISH);
        if (!failed) SetTimer(kTimer, 1, nullptr);
        return;
      }
      SetStatus("Erasing image ...");
      if (context->MonitorCommand(header.ImageStart(), header.ImageStart() + header.ImageLength()) != 0) {
        StopBox("Error.\r\nError at erasing flash. Please try again.");
        return StopJob();
      }
      context->state = 2;
      // The flash address and the buffer offset start together here and advance by the same amount
      // in WriteBlock.
      nextAddress = header.ImageStart();
      context->offset = 0;
      SetTimer(kTimer, 1, nullptr);
      return;
    case 2:
      // True means a checked block or the end of the image; in the second case WriteBlock has
      // already set state 3.
      if (WriteBlock()) SetTimer(kTimer, 1, nullptr);
      else StopJob();
      return;
    case 3:
      SetStatus("Erasing info header ...");
      timeText.SetWindowText("");
      progress.SetPos(0);
      // The range is far larger than the 96 bytes that state 4 writes back, so anything else
      // stored there is lost.
      if (context->MonitorCommand(kHeaderAddress, 0x2FFFF) != 0) {
        StopBox("Error.\r\nError at erasing flash. Please try again.");
        return StopJob();
      }
      context->state = 4;
      SetTimer(kTimer, 1, nullptr);
      return;
    case 4:
      SetStatus("Writing info header ...");
      header.Set(64, context->compressed == 1 ? kKindCompressed : kKindPlain);
      if (context->WriteMemory(kHeaderAddress, kHeaderSize, header.bytes) != 0) {
        bootlink::PlainBox("Error.\r\nError writing flash. Please try again.");
        return StopJob();
      }
      context->ReleaseImage();
      SetStatus("Updating Windows CE finished");
      context->state = 5;
      PostButtons(sheet, PSWIZB_FINISH);
      return;
    case 5:
      context->ReleaseImage();
      SetStatus(eraseOnly == 1 ? "Erasing Flash FS finished" : "Updating Windows CE finished");
      return;
    default: return;
  }
}

bool CProppageWinceUpdateUpdate::WriteBlock() {
  nowTime = CTime::GetCurrentTime();
  // Held at 0 in case the PC's clock is set back during the job.
  const int64_t elapsed = std::max<int64_t>(0, int64_t((nowTime - startTime).GetTotalSeconds()));
  const uint32_t written = nextAddress - context->header.ImageStart();
  int64_t remaining = 0;  // nothing written yet: no estimate
  // Assumes a steady rate: the expected total, elapsed * size / written, less the time already
  // spent. With 100000 of 400000 bytes written after 30 s this gives 120 - 30 = 90 s, shown as
  // 01:30.
  if (written > 0) remaining = int64_t(double(elapsed) * double(context->imageSize) / double(written) - double(elapsed));
  remaining = std::max<int64_t>(0, remaining);
  statusText.SetWindowText(context->compressed == 1 ? "Writing compressed image ..." : "Writing image ...");
  CString time;
  // Minutes are taken modulo 60, so 3700 s appears as 01:40.
  time.Format("Time elapsed (min:sec): %.2lu:%.2lu\r\nTime remaining (min:sec): %.2lu:%.2lu", uint32_t(elapsed / 60 % 60),
              uint32_t(elapsed % 60), uint32_t(remaining / 60 % 60), uint32_t(remaining % 60));
  timeText.SetWindowText(time);

  // The last block is whatever is left: 25000 bytes go out as 10000, 10000 and 5000, and a fourth
  // call finds 0 and moves on to state 3.
  const uint32_t block = std::min(context->imageSize - context->offset, kBlock);
  if (block == 0) {
    context->state = 3;
    return true;
  }
  bool ok = true;
  const uint8_t* image = context->imageBuffer + context->offset;
  if (context->WriteMemory(nextAddress, block, image) != 0) {
    bootlink::PlainBox("Error writing flash. Please try again.");
    ok = false;
  }
  // Each block is read back and compared straight after writing, so a mismatch is reported with
  // its flash address. Failures are collected in ok instead of returning at once, so one tick can
  // show more than one message.
  std::vector<uint8_t> back(block);
  if (context->ReadMemory(nextAddress, block, back.data()) != 0) {
    bootlink::PlainBox("Error reading flash. Please try again.");
    ok = false;
  }
  for (uint32_t i = 0; i < block; ++i)
    if (back[i] != image[i]) {
      CString text;
      text.Format("Flash error at addr. %lxh", nextAddress + i);
      bootlink::PlainBox(text);
      ok = false;
      break;
    }
  nextAddress += block;
  context->offset += block;
  progress.StepIt();
  return ok;
}

// ---- Exports ------------------------------------------------------------------------------------

KRT_API WORD WINAPI a_clean_boot() {
  // Makes this library's module state current until the function returns, whichever module made
  // the call.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* sheet = new CPropertySheet("", nullptr);
  auto* start = new CProppageCleanBootStart;
  auto* reset = new CProppageCleanBootReset;
  sheet->SetWizardMode();
  // These links have to be set before DoModal, because the pages use them as soon as they are
  // initialised.
  start->sheet = sheet;
  start->resetPage = reset;
  reset->sheet = sheet;
  sheet->AddPage(start);
  sheet->AddPage(reset);
  sheet->DoModal();
  // Covers the ways out of the wizard that left the port open. It must run before the page is
  // deleted, as the page holds the handle.
  bootlink::ClosePort(&reset->port);
  delete start;
  delete reset;
  delete sheet;
  // The result is 0 whether the wizard was finished or cancelled.
  return 0;
}

KRT_API WORD WINAPI a_update_wince() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* sheet = new CPropertySheet("", nullptr);
  auto* start = new CProppageWinceUpdateStart;
  auto* reset = new CProppageWinceUpdateReset;
  auto* update = new CProppageWinceUpdateUpdate;
  auto* context = new CWinceUpdateContext;
  sheet->SetWizardMode();
  start->sheet = reset->sheet = update->sheet = sheet;
  // The three pages work on one record, so what one page stores is there for the next. It is
  // deleted only after DoModal, when no page can run any more.
  start->context = reset->context = update->context = context;
  sheet->AddPage(start);
  sheet->AddPage(reset);
  sheet->AddPage(update);
  sheet->DoModal();
  delete context;
  delete start;
  delete reset;
  delete update;
  delete sheet;
  return 0;
}
