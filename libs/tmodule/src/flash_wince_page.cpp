// The Windows CE flash page (flash_wince_page.h).
#include "flash_wince_page.h"

#include <cstdio>
#include <new>

#include "pages_internal.h"
#include "wince_answers.h"

namespace {

constexpr UINT kHelpCommand = 57670;  // ID_HELP
constexpr char kPleaseWait[] = "     Please Wait...";

// Whether `folder` + "\" + `name` names something (a pattern: anything matches; an
// existing folder always matches "*.*", as its dot entries do on Windows).
bool Exists(const CString& folder, const CString& name) {
  // On failure GetFileAttributesA returns all bits set, which includes the directory bit, so the
  // second test is needed to reject a missing folder.
  if (name == "*.*" && (GetFileAttributesA(folder) & FILE_ATTRIBUTE_DIRECTORY) &&
      GetFileAttributesA(folder) != INVALID_FILE_ATTRIBUTES)
    return true;
  CFileFind find;
  return find.FindFile(folder + "\\" + name);
}

}  // namespace

IMPLEMENT_DYNCREATE(CProppageFlashWinCE, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageFlashWinCE, CPropertyPage)
  ON_COMMAND(kHelpCommand, OnHelp)
  ON_BN_CLICKED(IDC_WCEFLASH_START, OnButtonStartWinceFlash)
  ON_BN_CLICKED(IDC_WCEFLASH_IMAGE_BROWSE, OnButtonBrosweWriteWinCeImage)
  ON_BN_CLICKED(IDC_WCEFLASH_DRIVER_BROWSE, OnButtonBrosweLoadWinCeDriver)
  ON_BN_CLICKED(IDC_WCEFLASH_CEZOX_BROWSE, OnButtonBrosweLoadCezoxDriver)
  ON_BN_CLICKED(IDC_WCEFLASH_IMAGE_CHECK, OnCheckWriteWinceImage)
  ON_BN_CLICKED(IDC_WCEFLASH_DRIVER_CHECK, OnCheckLoadWinceDriver)
  ON_BN_CLICKED(IDC_WCEFLASH_CEZOX_CHECK, OnCheckLoadCezoxDriver)
END_MESSAGE_MAP()

CProppageFlashWinCE::CProppageFlashWinCE() : CPropertyPage(IDD_PROPPAGE_FLASH_WINCE), session(nullptr, 1) {
  // Winsock has to be started before WriteWinceImage can create its socket.
  AfxSocketInit();
}

CProppageFlashWinCE::~CProppageFlashWinCE() {
  // The session is a member and is destroyed after this body, so the connection goes before the
  // session it was opened from.
  delete ftp;
  delete socket;
}

void CProppageFlashWinCE::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WCEFLASH_MASK, maskCtrl);
  DDX_Control(pDX, IDC_WCEFLASH_LOCAL_IP, localIpCtrl);
  DDX_Control(pDX, IDC_WCEFLASH_MODULE_IP, moduleIpCtrl);
  DDX_Control(pDX, IDC_WCEFLASH_STATUS, statusText);
  DDX_Control(pDX, IDC_WCEFLASH_PROGRESS, progress);
  DDX_Control(pDX, IDC_WCEFLASH_CEZOX_CHECK, cezoxCheck);
  DDX_Control(pDX, IDC_WCEFLASH_DRIVER_CHECK, driverCheck);
  DDX_Control(pDX, IDC_WCEFLASH_IMAGE_CHECK, imageCheck);
  DDX_Control(pDX, IDC_WCEFLASH_CEZOX_BROWSE, cezoxBrowse);
  DDX_Control(pDX, IDC_WCEFLASH_START, startButton);
  DDX_Control(pDX, IDC_WCEFLASH_DRIVER_BROWSE, driverBrowse);
  DDX_Control(pDX, IDC_WCEFLASH_IMAGE_BROWSE, imageBrowse);
  DDX_Control(pDX, IDC_WCEFLASH_DRIVER_EDIT, driverEdit);
  DDX_Control(pDX, IDC_WCEFLASH_CEZOX_EDIT, cezoxEdit);
  DDX_Control(pDX, IDC_WCEFLASH_IMAGE_EDIT, imageEdit);
}

BOOL CProppageFlashWinCE::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members; using them before this
  // line would act on controls without windows.
  CPropertyPage::OnInitDialog();
  for (CButton* box : {&imageCheck, &driverCheck, &cezoxCheck}) box->SetCheck(0);
  for (CWnd* w : std::initializer_list<CWnd*>{&imageEdit, &driverEdit, &cezoxEdit, &imageBrowse, &driverBrowse,
                                              &cezoxBrowse, &startButton})
    w->EnableWindow(FALSE);
  statusText.SetWindowText("");
  moduleIpCtrl.SetAddress(m_dwIPAddress);
  maskCtrl.SetAddress(m_dwSubnetMask);
  return TRUE;
}

void CProppageFlashWinCE::OnHelp() { tmodule::ShowHelp("krt32_help_orbp11_flash.htm"); }

// Shared by the three check boxes. Ticking one switches Start off until its own path is chosen,
// even if another job is ready. Example: with an image chosen, ticking the driver box disables
// Start; unticking it enables Start again, because the image box is still ticked and has a path.
void CProppageFlashWinCE::CheckChanged(CButton& box, CEdit& edit, CButton& browse, CString& path) {
  progress.SetPos(0);
  statusText.SetWindowText("");
  if (box.GetCheck()) {
    edit.EnableWindow(TRUE);
    browse.EnableWindow(TRUE);
    startButton.EnableWindow(!path.IsEmpty());
    return;
  }
  edit.EnableWindow(FALSE);
  browse.EnableWindow(FALSE);
  struct Other {
    CButton* box;
    const CString* path;
  };
  // Two slots suffice because `box` must be one of the three check box members, recognised by
  // address; the other two fill the array.
  Other others[2];
  int n = 0;
  if (&box != &imageCheck) others[n++] = {&imageCheck, &imagePath};
  if (&box != &driverCheck) others[n++] = {&driverCheck, &driverFolder};
  if (&box != &cezoxCheck) others[n++] = {&cezoxCheck, &cezoxFolder};
  if (!others[0].box->GetCheck() && !others[1].box->GetCheck()) startButton.EnableWindow(FALSE);
  for (const Other& o : others)
    if (o.box->GetCheck() && !o.path->IsEmpty()) startButton.EnableWindow(TRUE);
  // The path is dropped with the tick, so ticking the box again starts with an empty path and
  // Start disabled.
  path.Empty();
  edit.SetWindowText("");
}

void CProppageFlashWinCE::OnCheckWriteWinceImage() { CheckChanged(imageCheck, imageEdit, imageBrowse, imagePath); }
void CProppageFlashWinCE::OnCheckLoadWinceDriver() { CheckChanged(driverCheck, driverEdit, driverBrowse, driverFolder); }
void CProppageFlashWinCE::OnCheckLoadCezoxDriver() { CheckChanged(cezoxCheck, cezoxEdit, cezoxBrowse, cezoxFolder); }

void CProppageFlashWinCE::OnButtonBrosweWriteWinCeImage() {
  CFileDialog dialog(TRUE, nullptr, "*.bin", OFN_HIDEREADONLY, "Image (*.bin)|*.bin||");
  if (dialog.DoModal() != IDOK) return;
  // Both forms are needed: the full path is read during the upload, while the bare name becomes
  // the file name on the module and in the write command.
  imagePath = dialog.GetPathName();
  imageName = dialog.GetFileName();
  imageEdit.SetWindowText(imagePath);
  startButton.EnableWindow(TRUE);
}

// Cancelling keeps the earlier folder. The folder stored here is only a starting point: FindmyFile
// later replaces it with the one it settles on.
void CProppageFlashWinCE::BrowseFolder(const char* title, CString& folder, CEdit& edit) {
  CFolderBrowser browser;
  browser.title = title;
  if (!browser.Browse()) return;
  folder = browser.path;
  edit.SetWindowText(folder);
  startButton.EnableWindow(TRUE);
}

void CProppageFlashWinCE::OnButtonBrosweLoadWinCeDriver() {
  BrowseFolder("Open WinCE Driver directory", driverFolder, driverEdit);
}

void CProppageFlashWinCE::OnButtonBrosweLoadCezoxDriver() {
  BrowseFolder("Open Cezox Driver directory", cezoxFolder, cezoxEdit);
}

// Runs the ticked jobs in a fixed order over one new FTP connection. An internet exception from
// any job skips the remaining ones and lands in the catch below. Failures of the socket session in
// WriteWinceImage are shown there instead and do not throw, so later jobs still run.
void CProppageFlashWinCE::OnButtonStartWinceFlash() {
  progress.SetPos(0);
  statusText.SetWindowText("");
  BYTE a = 0, b = 0, c = 0, d = 0;
  moduleIpCtrl.GetAddress(a, b, c, d);
  moduleIp.Format("%d.%d.%d.%d", a, b, c, d);
  a = b = c = d = 0;
  localIpCtrl.GetAddress(a, b, c, d);
  localIp.Format("%d.%d.%d.%d", a, b, c, d);
  try {
    // GetFtpConnection can throw. With the pointer already null, neither the next start nor the
    // destructor deletes the old connection twice.
    delete ftp;
    ftp = nullptr;
    // Null user and password give an anonymous login; the final FALSE selects active rather than
    // passive mode.
    ftp = session.GetFtpConnection(moduleIp, nullptr, nullptr, 21, FALSE);
    bool any = false;
    if (imageCheck.GetCheck()) {
      any = true;
      progress.SetPos(0);
      // The upload has to come first, since the command sent by WriteWinceImage names the file
      // just placed on the module.
      LoadWinceImage();
      WriteWinceImage();
    }
    if (driverCheck.GetCheck()) {
      any = true;
      progress.SetPos(0);
      LoadWinceDriver();
    }
    if (cezoxCheck.GetCheck()) {
      any = true;
      progress.SetPos(0);
      LoadCezoxDriver();
    }
    ftp->Close();
    if (any) AfxMessageBox("Please reset board to apply your changes", MB_ICONINFORMATION);
  } catch (CInternetException* e) {
    char text[1024] = {};
    e->GetErrorMessage(text, sizeof text);
    AfxMessageBox(CString("ERROR!") + text, MB_OK);
    // MFC exceptions caught by pointer are released with Delete, here after their text has been
    // copied and shown.
    e->Delete();
  }
}

// Turns a failed transfer into an exception, so callers need no result check. The file goes to the
// current remote directory, which the caller must have set beforehand.
void CProppageFlashWinCE::Upload(const CString& localPath, const CString& name) {
  if (!ftp->PutFile(localPath, name, FTP_TRANSFER_TYPE_ASCII, 1)) AfxThrowInternetException(1);
}

void CProppageFlashWinCE::LoadWinceImage() {
  // The upload counts as the first half of the bar, up to 50; WriteWinceImage moves it to 100 once
  // the module confirms.
  progress.SetRange(0, 100);
  ftp->SetCurrentDirectory("/OnboardFlash");
  statusText.SetWindowText("Loading File: " + imageName + kPleaseWait);
  Upload(imagePath, imageName);
  progress.SetPos(50);
  statusText.SetWindowText("");
}

// Connects, negotiates, checks the prompt, sends the write command and waits for the confirmation.
// `connected` is nonzero only while `socket` is open: the failing exits of the loop leave it 0 and
// the socket null, and later exits go through EndSession.
void CProppageFlashWinCE::WriteWinceImage() {
  statusText.SetWindowText("Writing WinCe Image     Please Wait...");
  while (!connected) {
    socket = new (std::nothrow) CAsyncSocket;
    if (!socket) {
      AfxMessageBox("Failed to allocate client socket! Close and restart app.");
      return;
    }
    if (!socket->Create(UINT(localPort), SOCK_STREAM, CAsyncSocket::kAllEvents, localIp)) {
      std::snprintf(messageText, sizeof messageText, "Failed to create client socket: %d! Close and restart app.",
                    CAsyncSocket::GetLastError());
      AfxMessageBox(messageText);
      delete socket;
      socket = nullptr;
      return;
    }
    // A socket with event notification is forced into non-blocking mode, so the events must be
    // switched off before FIONBIO with 0 can make it blocking. Receive relies on blocking calls to
    // wait for the module.
    socket->AsyncSelect(0);
    DWORD blocking = 0;
    socket->IOCtl(FIONBIO, &blocking);
    // A module that stays silent ends the session instead of holding the page for ever.
    DWORD limit = kWinceReceiveLimitMs;
    socket->SetSockOpt(SO_RCVTIMEO, &limit, sizeof limit);
    if (socket->Connect(moduleIp, UINT(telnetPort))) {
      connected = 1;
      break;
    }
    const int error = CAsyncSocket::GetLastError();
    // A busy local port is not an error for the user: if 5000 is taken, the next round tries 5001.
    // The member keeps the new number for later runs.
    if (error == WSAEADDRINUSE) {
      delete socket;
      socket = nullptr;
      ++localPort;
      continue;
    }
    std::snprintf(messageText, sizeof messageText, "Failed to connect: %d.", error);
    AfxMessageBox(messageText);
    socket->Close();
    delete socket;
    socket = nullptr;
    return;
  }
  if (!DoEcho() || !DoSupp() || !Receive()) return EndSession();
  // The length is passed explicitly so that a zero byte in the reply does not cut the view short.
  if (!tmodule::PromptStandsAt77(std::string_view(receiveText, size_t(receiveText.GetLength())))) return EndSession();
  // The image path matches the FTP directory used by LoadWinceImage: for nk.bin the argument is
  // \OnboardFlash\nk.bin. The line end makes the remote shell run the command.
  sendText = "\\OnboardFlash\\QUORVA\\Bootwriter \\OnboardFlash\\" + imageName + "\r\n";
  sent = 0;
  toSend = sendText.GetLength();
  if (!DoAsyncSendBuff()) return EndSession();
  if (AwaitImageWritten()) {
    progress.SetPos(100);
    statusText.SetWindowText("WinCe Image successfully written");
  } else {
    statusText.SetWindowText("Writing WinCe Image failed");
  }
  EndSession();
}

// One watch is fed across all reads, because TCP may split the module's message anywhere. False
// means that Receive failed, the connection closed or the module stayed silent beyond the receive
// limit, which starts anew with each read.
bool CProppageFlashWinCE::AwaitImageWritten() {
  tmodule::ImageWrittenWatch watch;
  while (Receive())
    if (watch.Add(std::string_view(receiveText, size_t(receiveText.GetLength())))) return true;
  return false;
}

// Needs a non-null socket, so it is called only after a successful connect. Clearing `connected`
// lets the next run enter the connect loop again.
void CProppageFlashWinCE::EndSession() {
  socket->ShutDown(CAsyncSocket::both);
  socket->Close();
  delete socket;
  socket = nullptr;
  connected = 0;
}

int CProppageFlashWinCE::DoEcho() {
  // The explicit length sends exactly these three bytes. `sent` must be 0 on entry, as a completed
  // DoAsyncSendBuff leaves it.
  sendText = CString("\xFF\xFD\x01", 3);
  toSend = 3;
  return DoAsyncSendBuff();
}

int CProppageFlashWinCE::DoSupp() {
  sendText = CString("\xFF\xFD\x03", 3);
  toSend = 3;
  return DoAsyncSendBuff();
}

// Send may accept only part of the data, so `sent` serves as the offset of the rest: if 40 of 60
// bytes go out, the next call passes offset 40 and length 20. Completion clears the buffer and
// both counters for the next message.
int CProppageFlashWinCE::DoAsyncSendBuff() {
  while (sent < toSend) {
    const int n = socket->Send(static_cast<LPCTSTR>(sendText) + sent, toSend - sent);
    if (n == SOCKET_ERROR) {
      const int error = CAsyncSocket::GetLastError();
      if (error != WSAEWOULDBLOCK) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "Server Socket failed to send: %d", error);
        AfxMessageBox(buffer);
        return 0;
      }
      break;
    }
    sent += n;
  }
  if (sent == toSend) {
    sendText.Empty();
    sent = toSend = 0;
  }
  return 1;
}

int CProppageFlashWinCE::Receive() {
  // Emptied first, so that after a failed read no caller can mistake the previous reply for a new
  // one.
  receiveText.Empty();
  char buffer[1024];
  const int n = socket->Receive(buffer, sizeof buffer);
  if (n == SOCKET_ERROR || n == 0) return 0;
  // The buffer has no terminator, so the count from the socket sets the string length.
  receiveText = CString(buffer, n);
  return 1;
}

// Works in two modes. With inSubfolder 0 it looks for the folder holding fileName, descending only
// into known names, and returns it. Once found, it adds up file sizes in totalBytes, calling
// itself for subfolders with inSubfolder 1; those calls return an empty string and matter only for
// the sum. A missing file is not reported: the result is then the starting folder or a subfolder
// that was tried.
CString CProppageFlashWinCE::FindmyFile(CString folder, CString fileName) {
  const bool top = inSubfolder == 0;
  CString found = top ? folder : CString();
  CString current = top ? CString() : folder;
  if (Exists(folder, fileName)) {
    if (top) current = found;
    CFileFind find;
    BOOL more = find.FindFile(current + "\\*.*");
    while (more) {
      more = find.FindNextFile();
      if (find.IsDots()) continue;
      const CString name = find.GetFileName();
      if (name == "cezoxTask1.dll") {
        // Kept apart from the total because LoadCezoxDriver uses it as the progress step for the
        // DLL it uploads on its own.
        taskSize = int(find.GetLength());
        totalBytes += taskSize;
      }
      if (find.IsDirectory()) {
        // `depth` counts the open levels, so counting mode ends only when the outermost subfolder
        // is done: two nested folders give 1, 2, then 1 and 0 on the way back.
        ++depth;
        inSubfolder = 1;
        const CString saved = current;
        current = find.GetFilePath();
        FindmyFile(current, "*.*");
        current = saved;
        if (--depth == 0) inSubfolder = 0;
      } else if (current.Find("MDD") > 0 || current.Find("Quorva") > 0 || found.Find("orbwce") > 0) {
        // Find gives -1 for no match and 0 for a match at the start, so only files whose path has
        // one of the marks further in are counted.
        totalBytes += int(find.GetLength());
      }
    }
    return top ? found : CString();
  }
  CFileFind find;
  BOOL more = find.FindFile(found + "\\*.*");
  while (more) {
    more = find.FindNextFile();
    if (find.IsDots() || !find.IsDirectory()) continue;
    const CString name = find.GetFileName();
    // The last test is an ordering, not a prefix match: inside the named parent folder "Cezox 2"
    // and "Driver" pass, while "Apps" sorts earlier and is skipped.
    if (name == "Onboard Flash ORB-P14" || name == "orbcezox" || name == "orbwce" ||
        (name.Compare("Cezox") >= 0 && found.Find("Onboard Flash ORB-P14") > 0))
      found = FindmyFile(find.GetFilePath(), fileName);
  }
  return top ? found : CString();
}

// Sends only the files directly in `folder`, so callers handle the MDD subfolder with a second
// call after changing the remote directory.
void CProppageFlashWinCE::UploadFolder(const CString& folder, bool checkTotal) {
  CFileFind find;
  BOOL more = find.FindFile(folder + "\\*.*");
  while (more) {
    more = find.FindNextFile();
    if (find.IsDots() || find.IsDirectory()) continue;
    const int length = int(find.GetLength());
    if (checkTotal && progress.GetPos() + length > totalBytes) AfxMessageBox("Fatal Error", MB_OK);
    // The step is the file's length, so the bar moves in bytes: files of 300 and 700 bytes bring
    // it to 300 and then 1000.
    progress.SetStep(length);
    statusText.SetWindowText("Loading File: " + find.GetFileName() + kPleaseWait);
    Upload(find.GetFilePath(), find.GetFileName());
    progress.StepIt();
  }
}

void CProppageFlashWinCE::LoadWinceDriver() {
  // FindmyFile only adds to these members, so they must be zeroed before the search, and the
  // progress range can be set only after it.
  totalBytes = taskSize = 0;
  driverFolder = FindmyFile(driverFolder, "orbwce.dll");
  progress.SetRange32(0, totalBytes);
  ftp->SetCurrentDirectory("/OnboardFlash");
  // These changes are relative, so their order matters: MDD is entered from the directory selected
  // just before.
  if (!ftp->SetCurrentDirectory("QUORVA")) AfxThrowInternetException(1);
  UploadFolder(driverFolder, false);
  if (!ftp->SetCurrentDirectory("MDD")) AfxThrowInternetException(1);
  UploadFolder(driverFolder + "\\MDD", false);
  statusText.SetWindowText("Loading WinCe Driver successfully completed");
}

// The task DLL goes to the flash root first, then the two folders. Its progress step is set here
// because UploadFolder sets a new one per file.
void CProppageFlashWinCE::LoadCezoxDriver() {
  totalBytes = taskSize = 0;
  cezoxFolder = FindmyFile(cezoxFolder, "cezoxtask1.dll");
  progress.SetRange32(0, totalBytes);
  progress.SetStep(taskSize);
  ftp->SetCurrentDirectory("/OnboardFlash");
  statusText.SetWindowText(CString("Loading File: cezoxtask1.dll") + kPleaseWait);
  Upload(cezoxFolder + "\\cezoxtask1.dll", "cezoxtask1.dll");
  progress.StepIt();
  if (!ftp->SetCurrentDirectory("QUORVA")) AfxThrowInternetException(1);
  UploadFolder(cezoxFolder + "\\QUORVA", true);
  if (!ftp->SetCurrentDirectory("MDD")) AfxThrowInternetException(1);
  UploadFolder(cezoxFolder + "\\QUORVA\\MDD", true);
  statusText.SetWindowText("Loading Cezox Driver successfully completed");
}
