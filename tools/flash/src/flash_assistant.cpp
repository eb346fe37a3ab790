// The Flash Assistant's dialog and its commands Open INS file, Test (RAM), Write flash,
// Save flash to file, Disable installation and Erase flash.
#include <algorithm>
#include <cstring>
#include <string>

#include "flash_api.h"
#include "flash_dialogs.h"
#include "flash_ids.h"
#include "flash_internal.h"
#include "krt1.h"
#include "qvxw32.h"
#include "win32/atomic_file.h"
#include "win32/path.h"

namespace flash {

namespace {

// Drives one dialog through loading an INS file and trying, writing, saving, disabling or erasing
// the installation it describes. Opening a file measures the loader, the programs and the INF
// text, and stores paths and sizes in members that Test and Write use later. The window title is
// the record that these members are valid: a title with a path in front means loaded, the bare
// title means not. Driver errors arrive through the library's error flag, so steps test the flag
// as well as the results of calls.
constexpr char kBareTitle[] = "Quorva FLASH Assistent";
constexpr char kTitleTail[] = " - Quorva FLASH Assistent";
constexpr char kFlashAccess[] = "Error during flash access";
constexpr char kNotProgramMode[] = "Error: Flash not in program mode!";
constexpr char kInstallationFailed[] = "Error during installation (file not found)";
constexpr char kProgrammingFailed[] = "Error at programming!\r\nPlease try again.";

// A file's bytes as the shown text (up to a zero byte); false when it cannot be opened.
bool ReadText(const CString& path, CString* text) {
  // Sharing is left open so that a file still held by an editor can be shown. The buffer shrinks
  // to the bytes really read, and on a failed open the caller's text stays as it was.
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
  if (!bytes.empty()) bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
  *text = CString(bytes.c_str());
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFlashAssistantDialog, CDialog)
ON_COMMAND(ID_FLASH_INFORMATIONS, OnFlashInformations)
ON_COMMAND(ID_FLASH_OPEN_INS, OnOpenIns)
ON_COMMAND(ID_FLASH_TEST_RAM, OnTestRam)
ON_COMMAND(ID_FLASH_WRITE, OnWriteFlash)
ON_COMMAND(ID_FLASH_SAVE, OnSaveFlash)
ON_COMMAND(ID_FLASH_DISABLE, OnDisableInstallation)
ON_COMMAND(ID_FLASH_ERASE, OnEraseFlash)
ON_COMMAND(ID_FLASH_NEW_ZOX, OnNewZox)
END_MESSAGE_MAP()

CFlashAssistantDialog::CFlashAssistantDialog() : CDialog(IDD_FLASH_ASSISTANT, nullptr) {}

void CFlashAssistantDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FLASH_PROGRESS, m_progress);
  DDX_Text(pDX, IDC_FLASH_TEXT, m_text);
  DDX_Text(pDX, IDC_FLASH_STATUS_LINE, m_status);
}

// The INS folder becomes current for the dialog's life; the library's error callback is
// registered and stays so.
BOOL CFlashAssistantDialog::OnInitDialog() {
  ::GetCurrentDirectoryA(sizeof m_savedFolder, m_savedFolder);
  ::SetCurrentDirectoryA(CFlashApp::Get().m_insFolder);
  qv8_set_error_handling(&FlashErrorCallback);
  // A flag left from earlier calls would make FlagClear refuse commands from the start.
  ErrorFlag() = 0;
  m_icon = AfxGetApp()->LoadIcon(IDI_FLASH);
  if (m_icon) {
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
  }
  // The base class runs the first data exchange, which attaches m_progress to its control; until
  // then Progress finds no window handle and leaves the bar alone.
  return CDialog::OnInitDialog();
}

BOOL CFlashAssistantDialog::DestroyWindow() {
  // The flag is static and outlives the dialog. Left set, it would make qv8_get_flash_info_struct
  // stop early in the next a_flash call, which runs before a new dialog can clear it.
  ErrorFlag() = 0;
  return CDialog::DestroyWindow();
}

void CFlashAssistantDialog::PostNcDestroy() {
  ::SetCurrentDirectoryA(m_savedFolder);
  CDialog::PostNcDestroy();
}

void CFlashAssistantDialog::Show(const CString& status, int progress) {
  m_status = status;
  SetDlgItemText(IDC_FLASH_STATUS_LINE, m_status);
  Progress(progress);
}

void CFlashAssistantDialog::Progress(int progress) {
  if (m_progress.m_hWnd) m_progress.SetPos(progress);
  // A command keeps the thread until it returns and the message loop does not run meanwhile, so
  // pending painting is asked for here.
  UpdateWindow();
}

bool CFlashAssistantDialog::Loaded() const {
  CString title;
  GetWindowText(title);
  // The bare title has 22 characters and the tail alone 25, so a title made of path and tail is
  // longer in any case. Whoever changes one of the two texts must keep this relation.
  return title.GetLength() > static_cast<int>(sizeof kBareTitle - 1);
}

void CFlashAssistantDialog::SetBareTitle() { SetWindowText(kBareTitle); }

// Reports the flag but does not reset it; OnInitDialog and DestroyWindow do that. After a driver
// error the commands that start with this check therefore stay refused while the dialog is open.
bool CFlashAssistantDialog::FlagClear() {
  if (!ErrorFlag()) return true;
  Box(kFlashAccess, MB_ICONINFORMATION);
  return false;
}

bool CFlashAssistantDialog::LoadedOrSay() {
  if (Loaded()) return true;
  Box("No valid INS file loaded!", MB_ICONEXCLAMATION);
  return false;
}

// Looks twice, 1 second and 3 seconds after the request, because the state may not change at once.
// Soft state 3 is the program state.
bool CFlashAssistantDialog::EnterProgramState() {
  const Selection sel = CurrentSelection();
  qv8_set_flash_mode(sel.selector, sel.id, kModeProgramState, 0);
  ::Sleep(1000);
  if (qv8_get_flash_info(sel.selector, sel.id, kItemSoftState, 0) == 3) return true;
  ::Sleep(2000);
  if (qv8_get_flash_info(sel.selector, sel.id, kItemSoftState, 0) == 3) return true;
  Box(kNotProgramMode);
  return false;
}

void CFlashAssistantDialog::OnOpenIns() {
  // Its destructor runs on every return below, so early exits need no clean-up of the status line
  // and bar.
  CommandEnd ending{*this};
  Show("Load installation file (.INS) for flash programming.", 0);
  CFileDialog choose(TRUE, nullptr, "*.ins", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "INS files (*.ins)|*.ins|All files (*.*)|*.*||", this);
  if (choose.DoModal() != IDOK) return;
  // Cancelling the choice keeps the file loaded before. From here on the old one counts as
  // unloaded, and every failing return below leaves the bare title.
  m_text.Empty();
  SetDlgItemText(IDC_FLASH_TEXT, m_text);
  SetBareTitle();
  m_insPath = choose.GetPathName();
  m_infPath = InfPathOf(m_insPath);  // the conversion's own rule
  const int cut = m_insPath.ReverseFind('\\');
  if (cut > 0) {
    CString folder = m_insPath.Left(cut);
    // For "C:\A.INS" the cut leaves "C:", which Windows takes as the current folder of that drive;
    // the added backslash makes it the root. The folder matters because loader.lib is opened by
    // its bare name.
    if (folder.GetLength() == 2 && folder[1] == ':') folder += "\\";
    ::SetCurrentDirectoryA(folder);
  }

  if (!ReadText(m_insPath, &m_text)) {
    Box("File could not be loaded.");
    return;
  }
  SetDlgItemText(IDC_FLASH_TEXT, m_text);

  char base[MAX_PATH + 1] = {};
  GetKrt32Path(base);
  ::CopyFileA(CString(base) + "\\driver\\loader.lib", "loader.lib", TRUE);

  // With mode 0 and start 0 the end address handed back is the total size of the programs. This
  // must come before the INF file is measured below, as the conversion produces that file.
  if (qv8_install_flash(m_insPath, 0, 0, &m_programsSize, &m_loaderTask)) return;
  if (qv_file_to_qv8("loader.lib", 0, 0, &m_loaderSize, 0)) {
    Box("Error!\r\nCan't find 'loader.lib'! Please copy file into installation file directory!");
    return;
  }
  if (qv_file_to_qv8(m_infPath, 0, 0, &m_infSize, 0)) {
    Box("Error in INS file (check filename,path and parameter)!");
    return;
  }
  const Selection sel = CurrentSelection();
  FlashInfo info;
  qv8_get_flash_info_struct(sel.selector, sel.id, &info);
  // The sectors of the top 64 KB are not available to an installation. With 32 sectors of 0x4000
  // bytes, 4 are set aside and 28 * 0x4000 = 0x70000 bytes are free.
  m_osSectors = info.sectorSize ? kZoxSize / info.sectorSize : 0;
  m_freeFlash = info.sectorCount > m_osSectors ? (info.sectorCount - m_osSectors) * info.sectorSize : 0;
  if (ErrorFlag()) return;  // the callback's box said why
  // Added in 64 bits so that large sizes cannot wrap and pass the comparison. Loader 0x2000, INF
  // 0x300, programs 0x5000 and the 0x100 before the loader give 0x7400.
  const uint64_t size = uint64_t{m_loaderSize} + m_infSize + m_programsSize + kLoaderOffset;
  m_installationSize = static_cast<DWORD>(size);
  if (size > m_freeFlash) {
    Box("Error!\r\nNot enough flash memory for this installation file!");
    return;
  }
  // Set last, since this title is what lets Test and Write go ahead.
  SetWindowText(m_insPath + kTitleTail);
}

// Runs the installation from board RAM: the loader as a task, the programs and the INF
// text behind them in RAM, and the loader's procedure 0 executes it. A step that fails, or
// after which the driver reported an error, ends the test.
void CFlashAssistantDialog::OnTestRam() {
  CommandEnd ending{*this};
  if (!FlagClear() || !LoadedOrSay()) return;
  Show("Write INF file to RAM for test", 0);
  Progress(10);
  // Going back to the bare title means the INS file must be opened again before another Test or
  // Write.
  auto failed = [&] {
    Box(kInstallationFailed, MB_ICONINFORMATION);
    SetBareTitle();
  };
  if (qv8_transfer_and_install("loader.lib", 0, m_loaderTask, kLoaderProgram, 0, 0, 0) || ErrorFlag()) return failed();
  Progress(20);
  const DWORD wanted = m_programsSize + m_infSize;
  DWORD size = wanted, address = 0;
  // The size goes in as wanted and is compared afterwards; a block of another size counts as a
  // failure, because programs and INF text must fit exactly as measured.
  if (qv8_allocate_ram(m_loaderTask, 0, 3, 0, &size, &address) || size != wanted || ErrorFlag()) return failed();
  Progress(30);
  DWORD next = 0;
  // A copy, so that the conversion cannot change the task number under which the loader was just
  // installed.
  WORD task = m_loaderTask;
  if (qv8_install_flash(m_insPath, 1, address, &next, &task) || ErrorFlag()) return failed();
  Progress(40);
  DWORD infSize = 0;
  if (qv_file_to_qv8(m_infPath, 0, next, &infSize, 1) || ErrorFlag()) return failed();
  Progress(60);
  // The loader gets the start of the INF text at parameter offset 0 and the address just behind
  // its end at offset 4. With RAM at 0x40000, programs of 0x5000 and an INF of 0x300, these are
  // 0x45000 and 0x45300. Both must be written before procedure 0 is called.
  qv8_write_par_dword(m_loaderTask, 0, next);
  qv8_write_par_dword(m_loaderTask, 4, next + infSize);
  qv8_call_proc(m_loaderTask, 0);
  if (ErrorFlag()) return failed();
  Progress(100);
  ::MessageBeep(MB_OK);
  Box("Installation finished!", MB_ICONINFORMATION);
  if (ReadText(m_infPath, &m_text)) SetDlgItemText(IDC_FLASH_TEXT, m_text);
  // The longer title still counts as loaded, and m_insPath is unchanged, so Write flash can follow
  // a test directly.
  SetWindowText(m_infPath + kTitleTail);
}

// Erases the installation's sectors, programs loader, programs and INF text, then the
// header with the comment the user confirms. The header is programmed only when nothing
// before it failed; a driver error after a programming step is that step's failure.
void CFlashAssistantDialog::OnWriteFlash() {
  Show("Programming flash ...", 0);
  CommandEnd ending{*this};
  if (!FlagClear() || !LoadedOrSay()) return;
  ::MessageBeep(MB_OK);
  if (Box("The flash memory will be erased. Are You sure ?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  CWaitCursor wait;
  const Selection sel = CurrentSelection();
  FlashInfo info;
  qv8_get_flash_info_struct(sel.selector, sel.id, &info);
  Progress(10);
  Show("Erasing flash ...", 10);
  // The measured size serves as the limit, and the erase runs to the end of the sector holding it:
  // 0x7400 with 0x10000-byte sectors erases 0 to 0xFFFF.
  if (qv8_erase_all_user_sectors(sel.selector, sel.id, m_installationSize)) {
    Box("Error!\r\nErasing flash was not successful.\r\nPlease try again.");
    return;
  }
  ::Sleep(1000);
  Progress(30);
  if (!EnterProgramState()) return;

  // A failure ends programming, so that the next command finds the flash idle.
  auto installationFailed = [&] {
    // A set flag means the driver reported an error; otherwise the step itself failed and the file
    // message fits. The flag is read before the mode call, which could set it too.
    Box(ErrorFlag() ? kProgrammingFailed : kInstallationFailed, ErrorFlag() ? MB_ICONSTOP : MB_ICONINFORMATION);
    qv8_set_flash_mode(sel.selector, sel.id, kModeEndProgram, 0);
    SetBareTitle();
  };
  Show("Programming flash ...", 40);
  DWORD loaderSize = 0;
  if (qv_file_to_qv8("loader.lib", 0, kLoaderOffset, &loaderSize, 2) || ErrorFlag()) return installationFailed();
  const DWORD infOffset = kLoaderOffset + loaderSize;
  Progress(70);
  DWORD next = 0;
  WORD task = m_loaderTask;
  // Programs go behind a gap of m_infSize bytes, and the INF text fills that gap afterwards, once
  // the conversion has produced it for these addresses. Loader 0x2000 and INF 0x300 put the INF at
  // 0x2100 and the programs from 0x2400.
  if (qv8_install_flash(m_insPath, 2, infOffset + m_infSize, &next, &task) || ErrorFlag()) return installationFailed();
  Progress(90);
  DWORD infSize = 0;
  if (qv_file_to_qv8(m_infPath, 0, infOffset, &infSize, 2) || ErrorFlag()) return installationFailed();

  FlashHeader header = MakeInstallationHeader(loaderSize, infOffset, infSize, next, info.size, task);
  CFlashCommentDialog comment;
  CString used;
  used.Format("%05X", next);
  comment.m_comment = "Installed File:" + m_insPath + "\r\nUsed Flash memory: 00000h - " + used + "h\r\n";
  comment.DoModal();  // edited or as proposed, the text is the comment
  // At most 185 characters are copied, so the ending zero always fits in the 186-byte field. The
  // cut is needed because a proposed text with a long path skips the dialog's length check when
  // the dialog is cancelled.
  const size_t n = std::min<size_t>(static_cast<size_t>(comment.m_comment.GetLength()), kCommentBytes - 1);
  std::memcpy(header.comment, comment.m_comment.GetString(), n);
  header.comment[n] = 0;
  uint8_t bytes[kHeaderSize];
  EncodeFlashHeader(header, bytes);
  Progress(95);
  qv8_program_flash(sel.selector, sel.id, 0, kHeaderSize, bytes);
  // Kept now, so that an error from ending the program mode is not taken for a failed header.
  const bool headerFailed = ErrorFlag() != 0;
  ::Sleep(2000);
  qv8_set_flash_mode(sel.selector, sel.id, kModeEndProgram, 0);
  if (headerFailed) {
    Box(kProgrammingFailed);
    SetBareTitle();
    return;
  }
  if (qv8_get_flash_info(sel.selector, sel.id, kItemSoftState, 0) != 0) {
    ::Sleep(2000);
    if (qv8_get_flash_info(sel.selector, sel.id, kItemSoftState, 0) != 0) {
      Box(kProgrammingFailed);
      return;
    }
  }
  Progress(100);
  Box("Flash programming successful!", MB_OK);
  ::Sleep(1000);
}

// The whole flash into a *.bin file, written whole once every block was read: a failed
// read leaves an existing backup as it was and no partial file.
void CFlashAssistantDialog::OnSaveFlash() {
  Show("Backup flash to disk", 0);
  CommandEnd ending{*this};
  if (!FlagClear()) return;
  CFileDialog choose(FALSE, nullptr, "*.bin", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Binary files (*.bin)|*.bin|All files (*.*)|*.*||", this);
  if (choose.DoModal() != IDOK) return;
  const CString path = choose.GetPathName();
  const Selection sel = CurrentSelection();
  FlashInfo info;
  qv8_get_flash_info_struct(sel.selector, sel.id, &info);
  std::string image;
  image.reserve(info.size);
  for (uint32_t offset = 0; !ErrorFlag() && offset < info.size; offset += 128) {
    uint8_t block[128] = {};
    qv9_read_flash(sel.selector, sel.id, offset, sizeof block, block);
    // qv9_read_flash returns 0 in every case, so the flag is the only sign of a failed read.
    if (ErrorFlag()) break;
    // The product is formed in 64 bits, as offset * 100 would overflow 32 bits from about 43
    // million on.
    Progress(static_cast<int>(uint64_t{offset} * 100 / info.size));
    image.append(reinterpret_cast<const char*>(block), sizeof block);
  }
  if (ErrorFlag()) {
    Box(kFlashAccess, MB_ICONINFORMATION);
    return;
  }
  if (w32::ReplaceWholeFile(w32::WindowsToHost(path.GetString()), image)) {
    Box("Error!\r\nThe file " + path + " could not be written.");
    return;
  }
  Progress(100);
  Box("Ready", MB_OK);
}

void CFlashAssistantDialog::OnDisableInstallation() {
  CommandEnd ending{*this};
  if (!FlagClear()) return;
  Show("Disable flash installation ...", 10);
  const Selection sel = CurrentSelection();
  FlashHeader header;
  qv8_read_flash_header(sel.selector, sel.id, &header);
  if (header.identifier != kHeaderIdentifier || header.status != kStatusValid) {
    Box("Flash header invalid!", MB_OK);
    return;
  }
  ::MessageBeep(MB_OK);
  if (Box("Disable installation. Are You sure?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  qv8_set_flash_mode(sel.selector, sel.id, kModeEndErase, 0);
  qv8_set_flash_mode(sel.selector, sel.id, kModeProgramState, 0);
  if (qv8_get_flash_info(sel.selector, sel.id, kItemSoftState, 0) != 3) {
    Box(kNotProgramMode);
    return;
  }
  Progress(100);
  const uint8_t disabled = kStatusDisabled;
  // Offset 4 is the status byte, right behind the 4-byte identifier. Going from 0xFF to 0x00 only
  // clears bits, which flash can do without an erase, so the rest of the installation stays in
  // place.
  qv8_program_flash(sel.selector, sel.id, 4, 1, &disabled);
  const bool failed = ErrorFlag() != 0;  // the callback's box said so
  qv8_set_flash_mode(sel.selector, sel.id, kModeEndProgram, 0);
  if (!failed) Box("Disable installation was successful!", MB_ICONINFORMATION);
}

void CFlashAssistantDialog::OnEraseFlash() {
  CommandEnd ending{*this};
  if (!FlagClear()) return;
  Show("Erasing flash ...", 0);
  if (Box("The flash memory will be erased (Zox will not be erased!). Are You sure?", MB_YESNO | MB_ICONQUESTION) !=
      IDYES)
    return;
  const Selection sel = CurrentSelection();
  FlashInfo info;
  qv8_get_flash_info_struct(sel.selector, sel.id, &info);
  if (ErrorFlag()) {
    Box("Error at flash access!\r\nErasing flash was not successful.\r\nPlease try again.");
    return;
  }
  CWaitCursor wait;
  Progress(40);
  // The limit is the last byte below the top 64 KB: for 0x80000 bytes it is 0x6FFFF. One more
  // would be 0x70000, and rounding up to the sector end would then take in the Zox.
  if (qv8_erase_all_user_sectors(sel.selector, sel.id, info.size - 0x10001) == 0) {
    Progress(100);
    Box("Erasing flash was successful.", MB_ICONINFORMATION);
  } else {
    Box("Flash could not be erased!");
  }
}

CFlashCommentDialog::CFlashCommentDialog() : CDialog(IDD_FLASH_COMMENT, nullptr) {}

void CFlashCommentDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_FLASH_COMMENT, m_comment);
  // Must directly follow the exchange of the same control, as MFC validates the control handled
  // last. The limit of 180 stays below the 185 characters the header can take.
  DDV_MaxChars(pDX, m_comment, 180);
}

}  // namespace flash
