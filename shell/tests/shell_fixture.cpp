/*
 * Runs the application object through start, use and shutdown inside the test's process. The start
 * globals outlive that object, so SetUp and TearDown both reset them. Start creates the object on
 * the first call and reuses it later, which lets one test start, close and start again; Close
 * needs an earlier Start. The tree and board list are read from the live windows, while box texts
 * come from the responder's record.
 */
#include "shell_fixture.h"

#include <cstdlib>

#include "win32/format.h"

namespace {

// Removes what the thread's queue holds (the WM_QUIT of a destroyed main window among it).
void DrainQueue() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Dropped rather than dispatched: left in the queue, it would end the next message loop of the
    // thread.
    if (msg.message == WM_QUIT) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

void ResetStartValues() {
  g_splashDialog = nullptr;
  g_startBoard = -1;
  g_resetAtStart = 0;
  g_installResult = 0;
  g_installRequested = false;
}

}  // namespace

void ShellTest::SetUp() {
  BenchTest::SetUp();
  ResetStartValues();
}

void ShellTest::TearDown() {
  if (app_) {
    if (CWnd* main = app_->m_pMainWnd; main && main->m_hWnd) main->DestroyWindow();
    DestroySplash();
    DrainQueue();
    app_.reset();
  }
  ResetStartValues();
  BenchTest::TearDown();
}

BOOL ShellTest::Start(const std::string& commandLine) {
  if (!app_) app_ = std::make_unique<CKrt32App>();
  // Kept in a member because AfxWinInit takes a pointer to the text, which must stay valid after
  // this call returns.
  commandLine_ = commandLine;
  if (!AfxWinInit(GetModuleHandleA(nullptr), nullptr, commandLine_.data(), SW_SHOWNORMAL)) return FALSE;
  BOOL started = app_->InitInstance();
  DrainQueue();
  return started;
}

int ShellTest::Close() {
  if (CWnd* main = app_->m_pMainWnd; main && main->m_hWnd) main->SendMessage(WM_CLOSE);
  DrainQueue();
  return app_->ExitInstance();
}

CMainFrame& ShellTest::Frame() {
  CMainFrame* frame = MainFrame();
  EXPECT_NE(frame, nullptr);
  return *frame;
}

std::vector<std::string> ShellTest::TreeLines() {
  std::vector<std::string> lines;
  CMainFrame& frame = Frame();
  CTreeCtrl& tree = frame.m_wndTree;
  auto walk = [&](auto& self, HTREEITEM item, int depth) -> void {
    for (; item; item = tree.GetNextSiblingItem(item)) {
      int image = 0, selected = 0;
      tree.GetItemImage(item, image, selected);
      std::string line(size_t(depth) * 2, ' ');
      line += tree.GetItemText(item).GetString();
      const int index = frame.FindNodeIndex(item);
      // An item without a record is printed as such instead of indexing treeNodes with a negative
      // number.
      if (index >= 0) {
        const TreeNodeEntry& node = frame.treeNodes[index];
        line += w32::Format(" [%d] code=0x%08X %d/%d", image, node.code, node.slot, node.subSlot);
      } else {
        line += w32::Format(" [%d] (no record)", image);
      }
      lines.push_back(line);
      self(self, tree.GetChildItem(item), depth + 1);
    }
  };
  if (tree.m_hWnd) walk(walk, tree.GetRootItem(), 0);
  return lines;
}

std::vector<std::string> ShellTest::BoardListTexts() {
  std::vector<std::string> texts;
  HWND list = ::GetDlgItem(Frame().m_wndDlgBar2.m_hWnd, 1008);
  const int count = int(::SendMessageA(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[512] = {};
    ::SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> ShellTest::BoxTexts() const {
  std::vector<std::string> texts;
  for (const krt::testing::Box& box : boxes.Boxes()) texts.push_back(box.text);
  return texts;
}
