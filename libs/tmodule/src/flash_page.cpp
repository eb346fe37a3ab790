// The Flash page of a CPU module with its erase, INS-type and INS-viewer dialogs, and the
// worker threads of its writing operations.
#include "flash_page.h"

#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flash_calls.h"
#include "flash_status.h"
#include "win32/format.h"

namespace {

constexpr UINT kHelpCommand = 57670;  // ID_HELP
constexpr WORD kLoaderTask = 0x20;
constexpr WORD kTaskNotInstalled = 0x08E0;
constexpr DWORD kZoxSize = 65536;
// Thirteen bytes short of the 65536 set aside at the top of the flash.
constexpr DWORD kZoxImageSize = 65523;
constexpr DWORD kPathBuffer = 4096;

// Without krt1.dll the user counts as no supervisor.
bool Supervisor() { return flashcall::GetUserMode && flashcall::GetUserMode() != 0; }

CString CurrentDirectory() {
  std::vector<char> buffer(kPathBuffer);
  DWORD n = GetCurrentDirectoryA(DWORD(buffer.size()), buffer.data());
  // When the buffer is too small the call returns the size it needs, otherwise the length without
  // the null; so n at or above the size means a second try. 0 is failure and gives an empty
  // string.
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetCurrentDirectoryA(DWORD(buffer.size()), buffer.data());
  }
  return n ? CString(buffer.data()) : CString();
}

// Opens the open-file dialog; the chosen path, or empty on Cancel.
CString AskForFile(CWnd* owner, const char* fileName, const char* filter, const char* folder, const char* title) {
  // One buffer carries the suggested name in and the chosen path out.
  std::vector<char> name(kPathBuffer, '\0');
  std::strncpy(name.data(), fileName, name.size() - 1);
  std::string filters(filter);
  // The dialog wants filter parts divided by nulls with two at the end, so the texts passed here
  // end in ||; std::string carries the embedded nulls.
  std::replace(filters.begin(), filters.end(), '|', '\0');
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
  ofn.lpstrFilter = filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = DWORD(name.size());
  ofn.lpstrInitialDir = folder;
  ofn.lpstrTitle = title;
  // The dialog may change the current directory, which is one reason why OnButtonFlashWriteins
  // puts it back afterwards.
  ofn.Flags = OFN_HIDEREADONLY;
  return GetOpenFileNameA(&ofn) ? CString(name.data()) : CString();
}

// ---- Dialogs ---------------------------------------------------------------------------------

class CDialogFlashErase : public CDialog {
 public:
  explicit CDialogFlashErase(CWnd* parent) : CDialog(IDD_FLASH_ERASE, parent) {}
  // Index in the radio group, which OnButtonFlashErase turns into a range of sectors; the order of
  // the buttons in the dialog must fit its cases.
  int eraseMode = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_FLASH_ERASE_COMPLETE, eraseMode);
  }
};

class CDialogWriteIns : public CDialog {
 public:
  explicit CDialogWriteIns(CWnd* parent) : CDialog(IDD_FLASH_WRITE_INS, parent) {}
  // 0 is a User INS and 1 a System INS, sent on as flags 1 and 2.
  int insType = 0;
  CString insFileName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_FLASH_INS_USER, insType);
    DDX_Text(pDX, IDC_FLASH_INS_FILE, insFileName);
  }
  afx_msg void OnBrowse() {
    CString path = AskForFile(this, "*.ins", "INS (*.ins)|*.ins||", CurrentDirectory(), nullptr);
    if (path.IsEmpty()) return;
    SetDlgItemText(IDC_FLASH_INS_FILE, path);
    // SetDlgItemText changes the control alone; this brings the path into insFileName.
    UpdateData(TRUE);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDialogWriteIns, CDialog)
  ON_BN_CLICKED(IDC_FLASH_INS_BROWSE, OnBrowse)
END_MESSAGE_MAP()

class CDialogShowIns : public CDialog {
 public:
  explicit CDialogShowIns(CWnd* parent) : CDialog(IDD_FLASH_SHOW_INS, parent) {}
  CString insText;

 protected:
  // Every line end (CR LF, LF CR, a lone CR or LF) becomes one CR LF.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    const char* s = insText.GetString();
    const int n = insText.GetLength();
    std::string shown;
    for (int i = 0; i < n; ++i) {
      char c = s[i];
      if (c == '\r' || c == '\n') {
        // Two different end characters in a row count as one line end, two equal ones as two: CR
        // LF gives one break, while LF LF gives two and so keeps the empty line.
        if (i + 1 < n && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != c) ++i;
        shown += "\r\n";
      } else {
        shown += c;
      }
    }
    SetDlgItemText(IDC_FLASH_INS_TEXT, shown.c_str());
    return TRUE;
  }
};

// ---- Workers ---------------------------------------------------------------------------------

UINT EraseFlashThread(LPVOID parameter) {
  CFlashInstaller& in = *static_cast<CFlashInstaller*>(parameter);
  CDialogFlashStatus& status = *in.statusDialog;
  // Without a watching dialog the worker must leave its windows alone; RunBehindStatus resumes it
  // in that state just to let it end.
  if (!status.watching) return 1;
  const DWORD first = in.eraseFirst, last = in.eraseFirst + in.eraseCount - 1;
  // With a count of 0, last is one below first and wraps to 0xFFFFFFFF when first is 0, so the
  // count is tested too.
  for (DWORD s = first; s <= last && in.eraseCount; ++s) {
    status.SetStatus(w32::Format("Erasing flash sector number %lu (sector %lu to %lu)", s, first, last).c_str());
    if (in.EraseSector(s)) {
      status.Finish(1);
      return 1;
    }
    status.StepProgress();
    // Looked at between sectors, so a stop does not cut into an erase; Finish gets 1, as for a
    // failed sector.
    if (status.stopRequested == 1) {
      status.Finish(1);
      return 1;
    }
  }
  status.Finish(0);
  return 0;
}

UINT WriteInsThread(LPVOID parameter) {
  CFlashInstaller& in = *static_cast<CFlashInstaller*>(parameter);
  CDialogFlashStatus& status = *in.statusDialog;
  if (!status.watching) return 1;
  // The range is set here, as the caller passes 0 steps.
  status.SetProgressRange(8);
  FlashProgress progress{1, &status};
  WORD r = a_instoflash(in.insPath, in.cpuHandle, in.board, in.slot, in.layer, in.flashUnit, in.flags, &progress);
  status.Finish(r == 0 ? 0 : 1);
  return 0;
}

UINT NewZoxThread(LPVOID parameter) {
  CFlashInstaller& in = *static_cast<CFlashInstaller*>(parameter);
  CDialogFlashStatus& status = *in.statusDialog;
  if (!status.watching) return 1;
  CFile& image = in.imageFile;
  auto step = [&](const char* text, int position) {
    status.SetStatus(text);
    status.SetProgressPos(position);
  };
  // Called only while the file is being checked, before the flash is touched.
  auto notZox = [&]() {
    status.errorText = "Error!\r\nFile is no Zox file";
    status.Finish(2);
    return 2u;
  };
  status.SetProgressPos(1);
  step("Checking file ...", 10);
  const DWORD length = image.GetLength();
  if (length != kZoxImageSize) return notZox();
  std::vector<BYTE> bytes(length);
  image.SeekToBegin();
  if (image.Read(bytes.data(), length) != length) return notZox();
  Sleep(1000);
  step("Checking file ...", 20);
  if (bytes[0] != 0xE9) return notZox();
  Sleep(1000);
  step("Checking file ...", 30);
  // Index 65520, the third byte from the end.
  if (bytes[length - 3] != 0xE9) return notZox();
  Sleep(1000);

  const DWORD S = in.flashInfo.sectorSize, K = in.flashInfo.sectorCount;
  // A flash of 4194304 bytes in sectors of 131072 puts the Zox at 4128768, inside sector 31, so
  // the last sector is the one erased.
  const DWORD zoxStart = in.flashInfo.size - kZoxSize;
  // The sectors that overlap the Zox's 65,536 bytes; an installation may use the one below.
  const DWORD firstZoxSector = S ? zoxStart / S : 0;
  Sleep(1000);
  int failures = 0;
  for (;;) {
    bool failed = false;
    bool compared = false;
    step("Erasing flash ...", 50);
    for (DWORD s = firstZoxSector; s < K; ++s) {
      // A failed sector does not end the round: the others are erased, the write is still tried,
      // and failed makes the whole round repeat.
      if (in.EraseSector(s)) {
        status.SetStatus("Error while erasing flash. Try again ...");
        failed = true;
        ++failures;
      } else {
        status.SetStatus("Erasing flash sectors ...");
      }
    }
    step("Writing Zox ...", 70);
    if (in.WriteFile(image, zoxStart)) {
      status.SetStatus("Error while writing flash. Try again ...");
      failed = true;
      ++failures;
    } else {
      step("Checking flash ...", 90);
      std::vector<BYTE> back(kZoxSize, 0);
      if (in.ReadFlash(zoxStart, zoxStart + kZoxSize, back.data())) {
        status.SetStatus("Error while reading flash for check. Try again ...");
        failed = true;
        ++failures;
      } else {
        compared = true;
        // Compares the 65523 bytes of the image; the 13 read behind them are not checked.
        if (!std::equal(bytes.begin(), bytes.end(), back.begin())) {
          status.SetStatus("Error checking flash. Try again ...");
          failed = true;
          ++failures;
        }
      }
    }
    // A stop is honoured only in a round that got as far as comparing, so a failed write or read
    // is tried again first.
    if (compared && status.stopRequested == 1) {
      status.Finish(1);
      return 1;
    }
    if (!failed) {
      status.SetProgressPos(100);
      status.Finish(0);
      return 0;
    }
    status.SetProgressPos(0);
    // Failed steps are counted over all rounds: with one failure a round the fourth round is the
    // last, with two a round the second.
    if (failures > 3) {
      status.errorText = "Error at programming new ROM Zox!\r\nPlease contact Quorva.";
      status.Finish(2);
      return 2;
    }
    Sleep(4000);
  }
}

// Runs a worker behind a modal status dialog.
void RunBehindStatus(CWnd* page, CFlashInstaller& in, const char* title, DWORD steps, DWORD showStop,
                     AFX_THREADPROC worker) {
  CDialogFlashStatus status(page);
  status.title = title;
  status.stepCount = steps;
  status.showStop = showStop;
  in.statusDialog = &status;
  // Suspended, so status.worker is set before the thread can run and end.
  status.worker = AfxBeginThread(worker, &in, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  status.DoModal();
  if (status.worker) {  // the dialog never came up: the worker still waits and, unwatched, only returns
    // Deleted here, once it has ended: one that deleted itself could be gone before the wait.
    status.worker->m_bAutoDelete = FALSE;
    status.worker->ResumeThread();
    ::WaitForSingleObject(status.worker->m_hThread, INFINITE);
    delete status.worker;
  }
  // The dialog lives on this stack frame, so the pointer must not outlast the call.
  in.statusDialog = nullptr;
}

}  // namespace

// ---- The page ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CProppageFlash, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageFlash, CPropertyPage)
  ON_BN_CLICKED(IDC_FLASH_ERASE, OnButtonFlashErase)
  ON_BN_CLICKED(IDC_FLASH_WRITE_INS, OnButtonFlashWriteins)
  ON_BN_CLICKED(IDC_FLASH_NEW_ZOX, OnButtonFlashNewZox)
  ON_BN_CLICKED(IDC_FLASH_SHOW_INS, OnButtonFlashShowIns)
  ON_COMMAND(kHelpCommand, OnHelp)
END_MESSAGE_MAP()

CProppageFlash::CProppageFlash() : CPropertyPage(IDD_PROPPAGE_FLASH) {}

CProppageFlash::~CProppageFlash() = default;

void CProppageFlash::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FLASH_LOADER, loaderEdit);
  DDX_Control(pDX, IDC_FLASH_WRITE_INS, writeInsButton);
  DDX_Control(pDX, IDC_FLASH_SHOW_INS, showInsButton);
  DDX_Control(pDX, IDC_FLASH_HEADER, headerEdit);
  DDX_Control(pDX, IDC_FLASH_HEADER_LIST, headerList);
  DDX_Control(pDX, IDC_FLASH_TEXT, textStatic);
  DDX_Control(pDX, IDC_FLASH_PROGRESS, progress);
  DDX_Control(pDX, IDC_FLASH_SIZE, sizeEdit);
  DDX_Control(pDX, IDC_FLASH_SECTOR_SIZE, sectorSizeEdit);
  DDX_Control(pDX, IDC_FLASH_SECTORS, sectorsEdit);
  DDX_Control(pDX, IDC_FLASH_MANUFACTURER, manufacturerEdit);
}

BOOL CProppageFlash::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  installer.showErrors = 0xFFFFFFFF;
  DisplayInfo();
  // Set before DisplayHeaderInfo adds its lines, whose tabs part label from value.
  headerList.SetTabStops(100);
  DisplayHeaderInfo();
  if (Supervisor()) headerList.ShowWindow(SW_SHOW);
  writeInsButton.ShowWindow(SW_SHOW);
  showInsButton.ShowWindow(SW_SHOW);
  return TRUE;
}

void CProppageFlash::UpdateDisplay() {
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  MSG msg;
  // Takes at most one waiting message per call, so the queue is not drained here.
  if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

DWORD CProppageFlash::DisplayInfo() {
  // The result is 1 when the flash or its headers cannot be read; fields behind that point keep
  // their old text.
  if (installer.ReadFlashInfo()) return 1;
  const OrbFlashInfo& f = installer.flashInfo;
  CString text;
  switch (f.manufacturer) {
    case 0x20: text.Format(" %Xh  (ST Microelectronics)", unsigned(f.manufacturer)); break;
    case 0x2C: text.Format(" %Xh  (Micron Technology)", unsigned(f.manufacturer)); break;
    case 0x89: text.Format(" %Xh  (Intel)", unsigned(f.manufacturer)); break;
    default: text = " Unknown manufacturer";
  }
  manufacturerEdit.SetWindowText(text);
  char unit[64] = {};
  if (flashcall::GetDataSizeUnit) flashcall::GetDataSizeUnit(double(f.size), unit);
  sizeEdit.SetWindowText(unit);
  // Emptied so that the flash size cannot stand in for the sector size when nothing is written.
  unit[0] = 0;
  if (flashcall::GetDataSizeUnit) flashcall::GetDataSizeUnit(double(f.sectorSize), unit);
  sectorSizeEdit.SetWindowText(unit);
  text.Format("%lu", f.sectorCount);
  sectorsEdit.SetWindowText(text);

  if (installer.ReadHeaders()) return 1;
  // The default for no usable header; a present header of type 0 or 1 replaces it and enables the
  // button again.
  headerEdit.SetWindowText("invalid (no auto installation activated)");
  showInsButton.EnableWindow(FALSE);
  CString installed;
  for (const FlashHeader& h : installer.headers) {
    if (!h.Present()) continue;
    if (h.insType == 0) installed += "User INS installed; ";
    else if (h.insType == 1) installed += "System INS installed; ";
  }
  if (!installed.IsEmpty()) {
    headerEdit.SetWindowText(installed);
    showInsButton.EnableWindow(TRUE);
  }

  DWORD value = 0;
  WORD code = WORD(flashcall::orb_task_info(installer.cpuHandle, kLoaderTask, 4, &value));
  // A missing loader is an expected state, so it is shown as text and the driver's error cleared,
  // with no error shown.
  if (code == kTaskNotInstalled) {
    loaderEdit.SetWindowText("loader not installed");
    flashcall::orb_clear_error();
  } else if (code == 0) {
    // Both digits are characters in the upper bytes: 0x30310000 shows 1.0.
    text.Format("%c.%c", char(value >> 16 & 0xFF), char(value >> 24 & 0xFF));
    loaderEdit.SetWindowText(text);
    flashcall::orb_clear_error();
  } else {
    loaderEdit.SetWindowText("");
    installer.ShowError(code);
  }
  return 0;
}

DWORD CProppageFlash::DisplayHeaderInfo() {
  // The list is shown to supervisors alone, so for others nothing is read for it.
  if (!Supervisor()) return 0;
  headerList.ResetContent();
  installer.ReadHeaders();
  auto add = [&](const CString& line) { headerList.AddString(line); };
  auto hex = [&](const char* label, DWORD v) {
    CString line;
    line.Format("%s\t%lX hex", label, v);
    add(line);
  };
  // The header's texts have fixed widths and need not end in a null, so the width is passed along.
  auto fixed = [&](const char* label, const char* text, int width) { add(CString(label) + CString(text, width)); };
  for (int i = 0; i < 2; ++i) {
    const FlashHeader& h = installer.headers[i];
    if (i == 1) add("-----------------------------------");
    hex("Identifier:", h.identifier);
    hex("Valid-Byte:", h.validByte);
    hex("Flash-Version:", h.flashVersion);
    hex("Install Record Offset:", h.recordOffset);
    hex("INF start:", h.infStart);
    hex("INF end:", h.infEnd);
    hex("User start:", h.userStart);
    hex("User end:", h.userEnd);
    hex("Zox start:", h.zoxStart);
    fixed("Date:\t", h.date, 10);
    fixed("Time:\t", h.time, 8);
    fixed("Comment:\t", h.comment, 20);
    add("Installation Record of Loader:");
    hex("    Record Size:", h.record.recordSize);
    hex("    TDT Type:", h.record.tdtType);
    hex("    TDT Size", h.record.tdtSize);
    hex("    Res.:", h.record.reserved1);
    hex("    Tasknumber:", h.record.taskNumber);
    hex("    Prog.Number:", h.record.programNumber);
    hex("    Int.Number:", h.record.interruptNumber);
    hex("    Res.:", h.record.reserved2);
    hex("    Flags:", h.record.flags);
    hex("    Data Size:", h.record.dataSize);
    hex("    Address:", h.record.address);
    hex("INS Type:", h.insType);
  }
  return 0;
}

void CProppageFlash::OnButtonFlashErase() {
  CFlashInstaller& in = installer;
  // The INS choices take their sectors from the headers, so these are read afresh before the
  // dialog.
  in.ReadHeaders();
  CDialogFlashErase dialog(this);
  if (dialog.DoModal() != IDOK) return;
  const DWORD S = in.flashInfo.sectorSize, K = in.flashInfo.sectorCount;
  // A zero sector size would divide by zero below.
  if (!S) return;
  const FlashHeader& first = in.headers[0];
  const FlashHeader& second = in.headers[1];
  switch (dialog.eraseMode) {
    case 0: {
      // One sector more than 65536 / S: sectors of 131072 give 1, of 65536 give 2, of 8192 give 9.
      // The test for Z > K comes first because K - Z is unsigned and would wrap.
      const DWORD Z = kZoxSize / S + 1;
      if (Z > K || K - Z == 0) {
        AfxMessageBox("Unable to erase flash!\r\nZox is using full flash size.");
        return;
      }
      in.eraseFirst = 0;
      in.eraseCount = K - Z;
      // At 9.6 microseconds a byte, 31 sectors of 131072 bytes come to 39 seconds; a result below
      // one is shown as 1.
      DWORD seconds = DWORD(double(K - Z) * S * 0.0000096);
      CString ask;
      ask.Format("This command will erase your flash. The Zox sectors won't be erased!\r\n\r\nErasing flash "
                 "(exclusive Zox) will take about %lu seconds.",
                 std::max<DWORD>(seconds, 1));
      if (AfxMessageBox(ask, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
      break;
    }
    case 1:
      in.eraseFirst = 0;
      // With a User INS under the second header the range runs from sector 0 through the sector
      // that holds the first header's userStart: 0x60000 with sectors of 0x20000 gives 3 + 1 = 4.
      // Otherwise sector 0 goes alone.
      in.eraseCount = second.Present() && second.insType == 0 ? first.userStart / S + 1 : 1;
      // A header's User start never takes the erase into the Zox area.
      in.eraseCount = std::min(in.eraseCount, std::max<DWORD>(in.SectorsBelowZox(), 1));
      break;
    default:
      // The first header is asked first. For a User INS under the second header one sector is
      // erased, the one at the first header's userStart; a start in the Zox area is treated as not
      // installed.
      if (first.Present() && first.insType == 0) {
        in.eraseFirst = 0;
        in.eraseCount = 1;
      } else if (second.Present() && second.insType == 0 && first.userStart / S < in.SectorsBelowZox()) {
        in.eraseFirst = first.userStart / S;
        in.eraseCount = 1;
      } else {
        AfxMessageBox("No User INS file installed.");
        return;
      }
      break;
  }
  // One progress step per sector, matching StepProgress in the worker.
  RunBehindStatus(this, in, "Erase Flash", in.eraseCount, 1, EraseFlashThread);
  DisplayInfo();
}

void CProppageFlash::OnButtonFlashWriteins() {
  std::vector<char> folder(kPathBuffer, '\0');
  if (flashcall::GetInsPath) flashcall::GetInsPath(folder.data());
  folder.back() = '\0';
  // Kept before the switch to the INS folder; each way out from here restores it.
  const CString saved = CurrentDirectory();
  SetCurrentDirectoryA(folder.data());
  // Supervisors choose the type; others write a User INS.
  if (Supervisor()) {
    CDialogWriteIns dialog(this);
    if (dialog.DoModal() != IDOK) {
      installer.insPath.Empty();
      SetCurrentDirectoryA(saved);
      return;
    }
    installer.insPath = dialog.insFileName;
    installer.flags = dialog.insType == 1 ? 2 : 1;
  } else {
    installer.flags = 1;
    CString path = AskForFile(this, "*.ins", "INS (*.ins)|*.ins||", folder.data(), nullptr);
    if (path.IsEmpty()) {
      SetCurrentDirectoryA(saved);
      return;
    }
    installer.insPath = path;
  }
  RunBehindStatus(this, installer, "Write INS File", 0, 1, WriteInsThread);
  DisplayInfo();
  DisplayHeaderInfo();
  SetCurrentDirectoryA(saved);
}

void CProppageFlash::OnButtonFlashNewZox() {
  const char* filter = installer.moduleType == 11   ? "Zox file (ORBP11-*.??E)|ORBP11-*.??E|All files (*.*)|*.*||"
                       : installer.moduleType == 12 ? "Zox file (ORBP12-*.??E)|ORBP12-*.??E|All files (*.*)|*.*||"
                                                    : "All files (*.*)|*.*||";
  // No is the default button, so a stray Enter changes nothing.
  if (AfxMessageBox("Warning!\r\n\r\n"
                    "This procedure will replace the ROM-Zox of this module.\r\n"
                    "Please ensure that no other process will access this module during programming the flash.\r\n"
                    "If this process fails, your module has to be reprogrammed by the Quorva service!\r\n\r\n"
                    "Do you want to continue?",
                    MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) != IDYES)
    return;
  CString path = AskForFile(this, "", filter, nullptr, "Select Quorva Zox file ...");
  if (path.IsEmpty()) return;
  // Others may read the file but not write it while it is open, so what was checked is what gets
  // written.
  if (!installer.imageFile.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
    AfxMessageBox("Error!\r\nUnable to open Zox file '" + path + "'", MB_ICONSTOP | MB_OK);
    return;
  }
  // 100 steps, as the worker sets its positions in percent; no stop button is asked for.
  RunBehindStatus(this, installer, "New ROM Zox", 100, 0, NewZoxThread);
  // Closes the file without raising an exception, so the next run can open its own.
  installer.imageFile.Abort();
}

void CProppageFlash::OnButtonFlashShowIns() {
  if (installer.ReadHeaders()) return;
  CString text;
  bool any = false;
  for (DWORD wanted : {0u, 1u}) {
    const FlashHeader& h = installer.headers[wanted];
    if (!h.Present()) continue;
    if (any) text += "--------------------------------------\r\n";
    any = true;
    text += h.insType == 1 ? "System INS:\r\n\r\n" : "User INS:\r\n\r\n";
    // The range is tested before it sizes the buffer, as its ends come from the flash and the
    // subtraction is unsigned.
    if (installer.InfRangeSound(h) && h.infEnd > h.infStart) {
      std::string inf(h.infEnd - h.infStart, '\0');
      // c_str() ends the text at its first null; after a failed read the heading stands alone.
      if (installer.ReadFlash(h.infStart, h.infEnd, inf.data()) == 0) text += CString(inf.c_str());
    }
  }
  CDialogShowIns dialog(this);
  dialog.insText = text;
  dialog.DoModal();
}

void CProppageFlash::OnHelp() {
  if (flashcall::ShowHelpFile) flashcall::ShowHelpFile("krt32.chm", "krt32_help_orbp11_flash.htm", 0);
}
