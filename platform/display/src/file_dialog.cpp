// Native file and folder dialogs: Qt's, shown by the GUI thread while the caller's thread
// keeps running its own message loop (a modal loop, as Windows' common dialogs run).
#include <QFileDialog>
#include <QStringList>

#include <atomic>
#include <memory>

#include "qt_driver.h"
#include "surface_widget.h"
#include "win32/codepage.h"
#include "win32/path.h"

namespace display {
namespace {

QString FromAnsi(const std::string& text) { return QString::fromStdString(w32::Cp1252ToUtf8(text)); }

// Windows patterns match without regard to case; Qt's on this host would not.
QString AnyCase(const std::string& patterns) {
  QString out;
  for (char c : patterns) {
    if (c == ';') {
      out += ' ';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      const char lo = static_cast<char>(c | 0x20), up = static_cast<char>(lo - 32);
      out += QString("[%1%2]").arg(QChar(lo)).arg(QChar(up));
    } else {
      out += QChar(static_cast<unsigned char>(c));
    }
  }
  return out;
}

struct Job {
  user::FileDialogRequest request;
  std::vector<std::string> result;
  int filterIndex = 0;
  std::atomic<bool> done{false};
  DWORD caller = 0;
};

}  // namespace

bool QtDriver::RunFileDialog(const user::FileDialogRequest& request, std::vector<std::string>& result,
                             int& filterIndex) {
  auto job = std::make_shared<Job>();
  job->request = request;
  job->filterIndex = request.filterIndex;
  job->caller = GetCurrentThreadId();
  Update u{Update::kJob};
  u.job = [this, job] {
    auto it = widgets_.find(job->request.owner);
    QWidget* owner = it == widgets_.end() ? nullptr : static_cast<QWidget*>(it->second);
    auto* dialog = new QFileDialog(owner, FromAnsi(job->request.title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName("krt_file_dialog");
    if (owner) dialog->setWindowModality(Qt::WindowModal);
    const std::string dir = w32::WindowsToHost(job->request.initialDir);
    if (!dir.empty()) dialog->setDirectory(QString::fromStdString(dir));
    if (job->request.folder) {
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
      dialog->setFileMode(job->request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      dialog->setAcceptMode(job->request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      QStringList filters;
      for (const auto& [desc, patterns] : job->request.filters)
        filters << FromAnsi(desc) + " (" + AnyCase(patterns) + ")";
      if (!filters.isEmpty()) {
        // The description says what the patterns are, as on Windows.
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        dialog->setNameFilters(filters);
        const int index = job->request.filterIndex - 1;
        if (index >= 0 && index < filters.size()) dialog->selectNameFilter(filters[index]);
      }
      if (!job->request.initialName.empty()) dialog->selectFile(FromAnsi(job->request.initialName));
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, job](int code) {
      if (code == QDialog::Accepted) {
        for (const QString& file : dialog->selectedFiles())
          job->result.push_back(w32::HostToWindows(file.toStdString()));
        // The selected filter as given, or as shown (without its patterns).
        const QString selected = dialog->selectedNameFilter();
        const QStringList all = dialog->nameFilters();
        for (int i = 0; i < static_cast<int>(job->request.filters.size()) && i < all.size(); ++i)
          if (all[i] == selected || FromAnsi(job->request.filters[static_cast<size_t>(i)].first) == selected)
            job->filterIndex = i + 1;
      }
      job->done.store(true);
      PostThreadMessageA(job->caller, WM_NULL, 0, 0);  // the caller's loop looks again
    });
    dialog->open();
  };
  Push(std::move(u));

  // The caller's modal loop; the owner takes no input meanwhile.
  HWND owner = request.owner;
  const bool disabled = owner && IsWindow(owner) && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  bool quit = false;
  int quitCode = 0;
  while (!job->done.load()) {
    MSG m;
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (disabled) EnableWindow(owner, TRUE);
  if (quit) {
    PostQuitMessage(quitCode);  // for the loop outside, as Windows' modal loops do
    return true;                // cancelled
  }
  result = job->result;
  filterIndex = job->filterIndex;
  return true;
}

}  // namespace display
