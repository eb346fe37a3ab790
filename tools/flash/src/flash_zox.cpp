// The Flash Assistant's New Zox and Flash informations commands, and the status, header and
// auto-installation dialogs.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "flash_api.h"
#include "flash_dialogs.h"
#include "flash_ids.h"
#include "flash_internal.h"
#include "qvxw32.h"

namespace flash {

namespace {

// Replaces the operating system image in the top 64 KB of the flash and shows what the flash
// holds. The replacement runs in a fixed order: confirm, check the file, the write protection and
// the installed tasks, then erase, switch to programming and write. The dialogs read the header
// afresh when they open, turn its fields into text members and let MFC's data exchange put them
// into the controls. All of them use the current flash selection, and driver failures are noticed
// through the shared error flag, which the driver's callback sets.
constexpr char kFlashAccess[] = "Error during flash access";
constexpr char kHeaderInvalid[] = "Flash header invalid!";

// Pads to eight digits: 0x4000 becomes "0x00004000h". The blank flag affects signed conversions
// only, so it adds no gap.
CString Hex8(uint32_t value) {
  CString text;
  text.Format("0x% 08Xh", value);
  return text;
}
// Four digits are a minimum, not a limit: 0xA4 becomes "0x00A4h", and a larger value is shown in
// full.
CString Hex4(uint32_t value) {
  CString text;
  text.Format("0x% 04Xh", value);
  return text;
}

// A ROM-Zox image's name: qv?-??.??e (at least 8 characters, "qv" first, '.' fourth from
// the end, 'e' last); the file must open and hold at most 64 KB.
bool IsRomZoxFile(const CString& path) {
  // Only a full path with backslashes is accepted, which is what the file dialog returns.
  const int cut = path.ReverseFind('\\');
  if (cut < 0) return false;
  CString name = path.Mid(cut + 1);
  name.MakeLower();
  const int n = name.GetLength();
  // The length test comes first because it keeps the indexes from the end in range. For
  // "qv8-11.abe" n is 10, so '.' is expected at 6 and 'e' at 9.
  if (n < 8 || name[0] != 'q' || name[1] != 'v' || name[n - 4] != '.' || name[n - 1] != 'e') return false;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  return file.GetLength() <= kZoxSize;
}

}  // namespace

// Replaces the Zox in the top 64 KB of the flash with an image file. It stops at the first
// failed check; from the erase on the old Zox may be gone, which its last message says.
void CFlashAssistantDialog::OnNewZox() {
  // Declared before anything else so that it lives until the function is left, whichever of the
  // many returns is taken.
  CommandEnd ending{*this};
  Show("", 0);
  // The second button is the default, so pressing Enter by habit answers No.
  if (Box("Warning!\r\nAn error at this process possibly will destroy your operating system on the Quorva board.\r\n"
          "In this case it will be neccessary to replace the flash!\r\nPlease make sure that no other process is "
          "accessing the Quorva board!\r\n\r\nDo you want to continue?",
          MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
    return;
  // The filter only narrows the list; the user can still type any name, so the choice is checked
  // again below.
  CFileDialog choose(TRUE, nullptr, "", OFN_HIDEREADONLY, "Zox |qv?-??.??e||", this);
  if (choose.DoModal() != IDOK) return;
  m_zoxPath = choose.GetPathName();
  if (!IsRomZoxFile(m_zoxPath)) {
    Box("The seleceted file " + m_zoxPath + "  is not a correct ROM-Zox file!");
    return;
  }
  ::MessageBeep(MB_OK);
  if (Box("Overwrite actual Operating System (Zox) ?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;

  // A copy, so all steps address the same flash even if the shared selection changes meanwhile.
  const Selection sel = CurrentSelection();
  Show("Checking flash ...", 10);
  FlashInfo info;
  qv8_get_flash_info_struct(sel.selector, sel.id, &info);
  // Guards the next line against a division by zero and against a size below 64 KB, where the
  // unsigned subtraction would wrap.
  if (info.sectorSize && info.size >= kZoxSize) {
    // Starts at the sector that holds the Zox's first byte. With 0x80000 bytes in sectors of
    // 0x10000 that is 0x70000 / 0x10000 = 7, so just the last of eight sectors is tested.
    for (uint32_t s = (info.size - kZoxSize) / info.sectorSize; s < info.sectorCount && s < std::size(info.protection); ++s)
      if (info.protection[s]) {
        Box("Error!\r\nUnable to write new Zox!\r\nFlash sector is write protected!");
        return;
      }
  }
  Show("Checking flash ...", 20);
  {
    CWaitCursor wait;
    bool installed = false;
    // One installed task is enough for the warning, so the search ends at the first hit.
    for (WORD task = 1; task <= 1023 && !installed; ++task) {
      const bool answer = qv8_get_pgm_installed(task) != 0;
      // Tested before the answer is used: after a driver error the answer means nothing, and
      // installed stays false, so no task warning follows the error box.
      if (ErrorFlag()) {
        Box(kFlashAccess);
        break;
      }
      installed = answer;
    }
    if (installed &&
        Box("Warning!\r\nSome tasks are installed at your Quorva board!\r\nPerhaps this will cause problems!\r\n\r\n"
            "Do you want to continue?",
            MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
      return;
  }
  // Also catches the break out of the task search. This is the last way out before the flash is
  // changed.
  if (ErrorFlag()) return;

  CWaitCursor wait;
  Show("Programming new Zox  ...", 30);
  Progress(50);
  qv8_get_flash_info_struct(sel.selector, sel.id, &info);
  if (ErrorFlag()) {
    Box("Error!");
    return;
  }
  // For a flash of 0x80000 bytes this is 0x70000, and the erase range below runs to 0x7FFFF, its
  // end included.
  const DWORD start = info.size - kZoxSize;
  qv8_set_flash_mode(sel.selector, sel.id, kModeEraseState, 0);
  // The mode call's own result is not used; the soft state tells whether the switch worked. 1
  // stands for erasing here and 3 for programming further down.
  if (qv8_get_flash_info(sel.selector, sel.id, kItemSoftState, 0) != 1) {
    Box("Error soft state!\r\nCould not activate erasing state");
    return;
  }
  const WORD job = qv8_erase_flash_sector(sel.selector, sel.id, start, start + 0xFFFF);
  // Starts as "not finished" so that the loop polls at least once; 0 ends it.
  WORD status = 1;
  // The erase runs in the background, and its job number's low byte asks for its state. 800 polls
  // with 10 ms pauses allow at least 8 seconds before it counts as failed.
  for (int poll = 0; poll < 800 && status && !ErrorFlag(); ++poll) {
    ::Sleep(10);
    status = qv8_get_flash_info(sel.selector, sel.id, kItemEraseStatus, job & 0xFF);
  }
  if (status || ErrorFlag()) {
    Box("Error erasing flash!\r\nCould not erase flash correctly");
    qv8_set_flash_mode(sel.selector, sel.id, kModeEndErase, 0);
    return;
  }
  // Erase mode is left before programming mode is requested; the failure path above leaves it too.
  qv8_set_flash_mode(sel.selector, sel.id, kModeEndErase, 0);
  Progress(60);
  bool programState = false;
  // The switch may take a while, so it is requested up to ten times with 100 ms between, about a
  // second in all.
  for (int attempt = 0; attempt < 10 && !programState; ++attempt) {
    qv8_set_flash_mode(sel.selector, sel.id, kModeProgramState, 0);
    programState = qv8_get_flash_info(sel.selector, sel.id, kItemSoftState, 0) == 3;
    if (!programState) ::Sleep(100);
  }
  if (!programState) {
    Box("Error soft state!\r\nCould not activate programming state.");
    return;
  }
  Progress(70);
  DWORD size = 0;
  const WORD written = qv_file_to_qv8(m_zoxPath, 0, start, &size, 2);
  // Both tests are needed: the return value reports the transfer, while the flag holds a driver
  // error raised by the callback during it.
  if (written == 0 && !ErrorFlag()) {
    Progress(100);
    Box("Programming was successful!", MB_ICONINFORMATION);
  } else {
    Box("Error at writing new Zox!\r\nDO NOT RESET your board now, because your old Zox is already erased from flash!"
        "\r\nCheck selected Zox-file and try again!");
  }
  // Reached after success and failure alike, so the flash does not stay in programming mode.
  qv8_set_flash_mode(sel.selector, sel.id, kModeEndProgram, 0);
}

void CFlashAssistantDialog::OnFlashInformations() {
  CFlashStatusDialog status;
  status.DoModal();
}

BEGIN_MESSAGE_MAP(CFlashStatusDialog, CDialog)
ON_BN_CLICKED(IDC_STATUS_ZOX, OnZox)
ON_BN_CLICKED(IDC_STATUS_USER_AREA, OnUserArea)
ON_BN_CLICKED(IDC_STATUS_AUTO_INSTALL, OnAutoInstall)
ON_BN_CLICKED(IDC_STATUS_LOADER, OnLoader)
ON_BN_CLICKED(IDC_STATUS_HEADER, OnHeader)
ON_BN_CLICKED(IDC_STATUS_AUTO_FILES, OnAutoInstallFiles)
END_MESSAGE_MAP()

// The flash map's labels keep their laid-out texts until the header has been read.
CFlashStatusDialog::CFlashStatusDialog()
    : CDialog(IDD_FLASH_STATUS, nullptr),
      m_autoStart("0x04000"),
      m_deviceEnd("0x80000"),
      m_headerAddress("0x00000"),
      m_loaderAddress("0x00100"),
      m_osStart("0x70000"),
      m_userStart("0x10000"),
      m_autoEnd("0x10000") {}

// Runs in both directions, but these controls are labels, so what matters is the way from the
// members to the window. Changed members show only after UpdateData(FALSE).
void CFlashStatusDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_STATUS_MAKER, m_maker);
  DDX_Text(pDX, IDC_STATUS_DEVICE, m_device);
  DDX_Text(pDX, IDC_STATUS_SIZE, m_size);
  DDX_Text(pDX, IDC_STATUS_SECTORS, m_sectors);
  DDX_Text(pDX, IDC_STATUS_ORGANISATION, m_organisation);
  DDX_Text(pDX, IDC_STATUS_AUTO_START, m_autoStart);
  DDX_Text(pDX, IDC_STATUS_DEVICE_END, m_deviceEnd);
  DDX_Text(pDX, IDC_STATUS_HEADER_ADDRESS, m_headerAddress);
  DDX_Text(pDX, IDC_STATUS_LOADER_ADDRESS, m_loaderAddress);
  DDX_Text(pDX, IDC_STATUS_OS_START, m_osStart);
  DDX_Text(pDX, IDC_STATUS_USER_START, m_userStart);
  DDX_Text(pDX, IDC_STATUS_SOFT_STATE, m_softState);
  DDX_Text(pDX, IDC_STATUS_IDENTIFIER, m_identifier);
  DDX_Text(pDX, IDC_STATUS_SECTOR_SIZE, m_sectorSize);
  DDX_Text(pDX, IDC_STATUS_AUTO_END, m_autoEnd);
  DDX_Text(pDX, IDC_STATUS_INSTALLATION, m_installation);
}

// Fills the window in two stages, each ending in UpdateData(FALSE). If the header cannot be read,
// the map keeps its initial labels; if only the device query fails, the map is already right and
// the device fields stay empty.
BOOL CFlashStatusDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CWaitCursor wait;
  const Selection sel = CurrentSelection();
  FlashHeader header;
  qv8_read_flash_header(sel.selector, sel.id, &header);
  if (ErrorFlag()) return TRUE;
  m_autoStart = Hex8(header.autoStart);
  // These three are fixed for a flash of 512 KB at the top of the 32-bit address space:
  // 0x100000000 - 0x80000 = 0xFFF80000. The header's stored addresses use the same view; for that
  // size MakeInstallationHeader gives osStart as 0x80000 - 0x90000, which wraps to 0xFFFF0000.
  m_deviceEnd = Hex8(0xFFFFFFFF);
  m_headerAddress = Hex8(0xFFF80000);
  m_loaderAddress = Hex8(0xFFF80100);
  m_osStart = Hex8(header.osStart);
  m_userStart = Hex8(header.userStart);
  m_identifier = Hex8(header.identifier);
  m_autoEnd = Hex8(header.autoEnd);
  UpdateData(FALSE);
  FlashInfo info;
  qv8_get_flash_info_struct(sel.selector, sel.id, &info);
  if (ErrorFlag()) return TRUE;
  // One maker and device pair is shown by name; other devices show their raw codes.
  const bool amd = info.maker == 1 && info.device == 0xA4;
  m_maker = amd ? CString("AMD (=01h)") : Hex4(info.maker);
  m_device = amd ? CString("29F040 (=A4h)") : Hex4(info.device);
  m_size = Hex8(info.size);
  m_sectors.Format("%i", static_cast<int>(info.sectorCount));
  m_organisation = OrganisationText(info.organisation);
  m_softState = Hex4(info.softState);
  m_sectorSize = Hex8(info.sectorSize);
  m_installation = InstallationStatusText(header);
  if (ErrorFlag()) {
    Box(kFlashAccess, MB_ICONINFORMATION);
    EndDialog(1);
    return TRUE;
  }
  UpdateData(FALSE);
  return TRUE;
}

void CFlashStatusDialog::OnZox() {
  char text[13 + 88 + 1] = "Zox Version: ";
  // From index 12 on, 102 - 12 = 90 bytes are left for the version and its terminator.
  qv8_get_os_version(text + 12);  // the version overwrites the blank
  Box(text, MB_ICONINFORMATION);
}

void CFlashStatusDialog::OnUserArea() {
  Box(HeaderValid() ? "Free flash memory for user applications!" : kHeaderInvalid, MB_ICONINFORMATION);
}

void CFlashStatusDialog::OnAutoInstall() {
  if (!HeaderValid()) {
    Box(kHeaderInvalid, MB_ICONINFORMATION);
    return;
  }
  CFlashAutoInstallDialog text;
  text.DoModal();
}

void CFlashStatusDialog::OnLoader() {
  if (!HeaderValid()) {
    Box(kHeaderInvalid, MB_ICONINFORMATION);
    return;
  }
  const Selection sel = CurrentSelection();
  uint8_t loader[4] = {};
  // 260 is 0x104, four bytes into the loader, which starts at 0x100.
  qv8_read_flash(sel.selector, sel.id, 260, sizeof loader, loader);
  CString text;
  // The program number is stored low byte first: the bytes 34 12 print as 0x1234. Version and
  // revision are single characters, not numbers.
  text.Format("LOADER.LIB: Program number 0x%X, Version %c , Revision %c", static_cast<unsigned>(loader[0] | loader[1] << 8),
              static_cast<char>(loader[2]), static_cast<char>(loader[3]));
  Box(text, MB_OK);
}

void CFlashStatusDialog::OnHeader() {
  CFlashHeaderDialog header;
  header.DoModal();
}

void CFlashStatusDialog::OnAutoInstallFiles() { Box("Used flash memory for user applications!", MB_ICONINFORMATION); }

// Reads the flash before the window exists, so the members are ready when the first data exchange
// runs.
CFlashHeaderDialog::CFlashHeaderDialog() : CDialog(IDD_FLASH_HEADER, nullptr) {
  const Selection sel = CurrentSelection();
  FlashHeader h;
  qv8_read_flash_header(sel.selector, sel.id, &h);
  m_identifier = Hex8(h.identifier);
  m_version = Hex8(h.version);
  m_recordOffset = Hex8(h.recordOffset);
  m_loaderLength = Hex8(h.loaderLength);
  m_autoStart = Hex8(h.autoStart);
  m_autoEnd = Hex8(h.autoEnd);
  m_userStart = Hex8(h.userStart);
  m_userEnd = Hex8(h.userEnd);
  m_osStart = Hex8(h.osStart);
  // Date and time fill their fields without a terminating zero, so each is first copied by length
  // into a string. The temporaries live until Format returns.
  m_date.Format("%10.10s, %8.8s", std::string(h.date, sizeof h.date).c_str(), std::string(h.time, sizeof h.time).c_str());
  m_comment = FlashComment(h).c_str();
  m_status = InstallationStatusText(h);
}

void CFlashHeaderDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_HEADER_IDENTIFIER, m_identifier);
  DDX_Text(pDX, IDC_HEADER_VERSION, m_version);
  DDX_Text(pDX, IDC_HEADER_RECORD_OFFSET, m_recordOffset);
  DDX_Text(pDX, IDC_HEADER_LOADER_LENGTH, m_loaderLength);
  DDX_Text(pDX, IDC_HEADER_AUTO_START, m_autoStart);
  DDX_Text(pDX, IDC_HEADER_AUTO_END, m_autoEnd);
  DDX_Text(pDX, IDC_HEADER_USER_START, m_userStart);
  DDX_Text(pDX, IDC_HEADER_USER_END, m_userEnd);
  DDX_Text(pDX, IDC_HEADER_OS_START, m_osStart);
  DDX_Text(pDX, IDC_HEADER_DATE, m_date);
  DDX_Text(pDX, IDC_HEADER_COMMENT, m_comment);
  DDX_Text(pDX, IDC_HEADER_STATUS, m_status);
}

// The INF text between the header's Auto Installation addresses, its length taken as 16
// bits as the flash loader does.
CFlashAutoInstallDialog::CFlashAutoInstallDialog() : CDialog(IDD_FLASH_AUTO_INSTALL, nullptr) {
  const Selection sel = CurrentSelection();
  FlashHeader h;
  qv8_read_flash_header(sel.selector, sel.id, &h);
  // An end less than 64 KB behind the start gives the exact length; a difference of 0x10123 would
  // be taken as 0x0123.
  const WORD length = static_cast<WORD>(h.autoEnd - h.autoStart);
  if (length) {
    // The extra bytes make room for the terminator at buffer[length], as the flash text need not
    // end in a zero. The assignment to m_text stops at the first zero byte.
    std::vector<char> buffer(size_t{length} + 2, '\0');
    qv9_read_flash(sel.selector, sel.id, h.autoStart, length, buffer.data());
    buffer[length] = 0;
    m_text = buffer.data();
  } else {
    Box("No error", MB_ICONINFORMATION);
  }
}

void CFlashAutoInstallDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_AUTO_INSTALL_TEXT, m_text);
}

}  // namespace flash
