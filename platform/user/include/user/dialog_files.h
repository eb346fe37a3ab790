// Who answers file and folder dialogs when no display shows them: a responder that tests
// install (on any thread, like the message-box responder of win32/msgbox.h).
#pragma once

#include <string>
#include <vector>

#include "user/driver.h"

KRT_BEGIN_EXPORTS
namespace user {

struct FileDialogQuestion {
  FileDialogRequest request;  // title, folder, name, filters, save or folder choice
  DWORD flags = 0;            // OFN_* (BIF_* for a folder)
  std::string defaultExtension;
  std::vector<int> hiddenControls;    // ids a hook hid (CDM_HIDECONTROL, ShowWindow)
  std::vector<int> disabledControls;  // ids a hook disabled
  DWORD threadId = 0;
};

struct FileDialogAnswer {
  bool ok = false;        // false: the user cancelled
  std::string path;       // Windows path: a file, or for a folder dialog the folder
  int filterIndex = 0;    // 1-based filter chosen; 0 keeps the dialog's
};

class FileDialogResponder {
 public:
  // Called on the thread that shows the dialog; asked again after an answer the dialog
  // refuses (a missing file with OFN_FILEMUSTEXIST, No to the overwrite question ...).
  virtual FileDialogAnswer Respond(const FileDialogQuestion& question) = 0;

 protected:
  ~FileDialogResponder() = default;
};

// Installs a responder (nullptr removes it); returns the previous one.
FileDialogResponder* SetFileDialogResponder(FileDialogResponder* responder);

}  // namespace user
KRT_END_EXPORTS
