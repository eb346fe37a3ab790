#include "testing/ui_driver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <vector>

#include "user/window.h"

namespace krt::testing {
namespace {

struct Search {
  std::function<bool(HWND)> match;
  HWND found = nullptr;
};

BOOL CALLBACK SearchProc(HWND hwnd, LPARAM lParam) {
  auto* s = reinterpret_cast<Search*>(lParam);
  if (s->match(hwnd)) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND FindTop(const std::function<bool(HWND)>& match) {
  Search s{match};
  EnumWindows(SearchProc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitFor(const std::function<HWND()>& find, int64_t timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = find()) != nullptr; }, timeoutMs);
  return found;
}

POINT Centre(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return POINT{(rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2};
}

POINT ToScreen(HWND hwnd, POINT client) {
  ClientToScreen(hwnd, &client);
  return client;
}

void Button(UINT down, POINT screen) {
  user::InjectMouse(WM_MOUSEMOVE, screen);
  user::InjectMouse(down, screen);
  user::InjectMouse(down + 1, screen);  // the matching WM_xBUTTONUP
}

}  // namespace

constexpr const char* kHelperClass = "KrtUiDriverHelper";
constexpr UINT_PTR kStepTimer = 1;

UiDriver::UiDriver() : display_(std::make_shared<user::TestDriver>()) {
  previous_ = user::SetDisplayDriver(display_);
  WNDCLASSA wc{};
  wc.lpfnWndProc = HelperProc;
  wc.lpszClassName = kHelperClass;
  RegisterClassA(&wc);  // once per process; later calls fail harmlessly
  helper_ = CreateWindowExA(0, kHelperClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(helper_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

UiDriver::~UiDriver() {
  if (IsWindow(helper_)) DestroyWindow(helper_);
  user::SetDisplayDriver(previous_);
}

LRESULT CALLBACK UiDriver::HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_TIMER || wParam != kStepTimer) return DefWindowProcA(hwnd, msg, wParam, lParam);
  auto* self = reinterpret_cast<UiDriver*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  KillTimer(hwnd, kStepTimer);
  if (!self || self->steps_.empty()) return 0;
  std::function<void()> step = std::move(self->steps_.front());
  self->steps_.pop_front();
  if (!self->steps_.empty()) SetTimer(hwnd, kStepTimer, USER_TIMER_MINIMUM, nullptr);
  step();
  return 0;
}

HWND UiDriver::FindByCaption(const std::string& caption) const {
  return FindTop([&](HWND h) { return Text(h) == caption; });
}

HWND UiDriver::FindByClass(const std::string& className) const {
  return FindTop([&](HWND h) {
    char name[256];
    if (GetClassNameA(h, name, sizeof name) <= 0) return false;
    std::string a(name), b(className);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  });
}

HWND UiDriver::FindDialog(HMODULE module, int templateId) const {
  HRSRC res = FindResourceA(module, MAKEINTRESOURCE(templateId), RT_DIALOG);
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  const void* tmpl = data ? LockResource(data) : nullptr;
  if (!tmpl) return nullptr;
  return FindTop([&](HWND h) { return user::DialogTemplateOf(h) == tmpl; });
}

HWND UiDriver::WaitForCaption(const std::string& caption, int64_t timeoutMs) const {
  return WaitFor([&] { return FindByCaption(caption); }, timeoutMs);
}

HWND UiDriver::WaitForDialog(HMODULE module, int templateId, int64_t timeoutMs) const {
  return WaitFor([&] { return FindDialog(module, templateId); }, timeoutMs);
}

HWND UiDriver::Control(HWND parent, int id) {
  if (HWND direct = GetDlgItem(parent, id)) return direct;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (HWND deeper = Control(c, id)) return deeper;
  return nullptr;
}

std::string UiDriver::Text(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return s;
}

bool UiDriver::Visible(HWND hwnd) { return IsWindowVisible(hwnd) != FALSE; }
bool UiDriver::Enabled(HWND hwnd) { return IsWindowEnabled(hwnd) != FALSE; }
int UiDriver::CheckState(HWND hwnd) { return static_cast<int>(SendMessageA(hwnd, BM_GETCHECK, 0, 0)); }

bool UiDriver::Focused(HWND hwnd) { return hwnd && GetFocus() == hwnd; }

void UiDriver::Click(HWND hwnd) const { Click(hwnd, Centre(hwnd)); }
void UiDriver::Click(HWND hwnd, POINT client) const { Button(WM_LBUTTONDOWN, ToScreen(hwnd, client)); }

void UiDriver::DoubleClick(HWND hwnd) const {
  POINT p = ToScreen(hwnd, Centre(hwnd));
  Button(WM_LBUTTONDOWN, p);
  Button(WM_LBUTTONDOWN, p);
}

void UiDriver::DoubleClick(HWND hwnd, POINT client) const {
  POINT p = ToScreen(hwnd, client);
  Button(WM_LBUTTONDOWN, p);
  Button(WM_LBUTTONDOWN, p);
}

void UiDriver::RightClick(HWND hwnd) const { RightClick(hwnd, Centre(hwnd)); }
void UiDriver::RightClick(HWND hwnd, POINT client) const { Button(WM_RBUTTONDOWN, ToScreen(hwnd, client)); }

std::vector<UiDriver::TreeItem> UiDriver::TreeItems(HWND tree) {
  std::vector<TreeItem> out;
  RECT client{};
  GetClientRect(tree, &client);
  struct Pending {
    HTREEITEM item;
    int level;
  };
  std::vector<Pending> stack;
  auto pushSiblings = [&](HTREEITEM first, int level) {
    std::vector<HTREEITEM> row;
    for (HTREEITEM i = first; i; i = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                                               reinterpret_cast<LPARAM>(i))))
      row.push_back(i);
    for (auto it = row.rbegin(); it != row.rend(); ++it) stack.push_back(Pending{*it, level});
  };
  pushSiblings(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0);
  while (!stack.empty()) {
    Pending p = stack.back();
    stack.pop_back();
    TreeItem ti;
    ti.handle = p.item;
    ti.level = p.level;
    char text[1024] = "";
    TVITEMA tv{};
    tv.mask = TVIF_TEXT | TVIF_STATE | TVIF_HANDLE;
    tv.hItem = p.item;
    tv.stateMask = 0xFFFF;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    ti.text = text;
    ti.state = tv.state;
    RECT rc{};
    *reinterpret_cast<HTREEITEM*>(&rc) = p.item;
    if (SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc))) {
      RECT shown{};
      ti.shown = IntersectRect(&shown, &rc, &client) != FALSE;
      MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&rc), 2);
      ti.screen = rc;
    }
    out.push_back(ti);
    pushSiblings(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD,
                                                          reinterpret_cast<LPARAM>(p.item))),
                 p.level + 1);
  }
  return out;
}

HTREEITEM UiDriver::FindTreeItem(HWND tree, const std::string& textOrPath) {
  std::vector<TreeItem> items = TreeItems(tree);
  if (textOrPath.find('\\') == std::string::npos) {
    for (const TreeItem& i : items)
      if (i.text == textOrPath) return i.handle;
    return nullptr;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = textOrPath.find('\\', start);
    parts.push_back(textOrPath.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  // Depth-first order: an item's path is the chain of the latest item at each level above it.
  std::vector<std::string> chain;
  for (const TreeItem& i : items) {
    chain.resize(static_cast<size_t>(i.level));
    chain.push_back(i.text);
    if (chain == parts) return i.handle;
  }
  return nullptr;
}

namespace {

// The centre of a tree item's label or button in client coordinates; false when not shown.
bool TreePoint(HWND tree, const std::string& textOrPath, bool button, POINT& at) {
  HTREEITEM item = UiDriver::FindTreeItem(tree, textOrPath);
  if (!item) return false;
  RECT rc{};
  *reinterpret_cast<HTREEITEM*>(&rc) = item;
  if (!SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc))) return false;
  RECT client{};
  GetClientRect(tree, &client);
  at = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  if (button) {
    int indent = static_cast<int>(SendMessageA(tree, TVM_GETINDENT, 0, 0));
    int cx = 0, cy = 0;
    if (auto il = reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)))
      ImageList_GetIconSize(il, &cx, &cy);
    at.x = rc.left - (cx ? cx + 1 : 0) - indent / 2;
  }
  return PtInRect(&client, at) != FALSE;
}

bool ListPoint(HWND list, int index, POINT& at) {
  RECT rc{};
  rc.left = LVIR_LABEL;
  if (!SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc))) return false;
  RECT client{};
  GetClientRect(list, &client);
  at = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  return PtInRect(&client, at) != FALSE;
}

}  // namespace

bool UiDriver::ClickTreeItem(HWND tree, const std::string& textOrPath) const {
  POINT at;
  if (!TreePoint(tree, textOrPath, false, at)) return false;
  Click(tree, at);
  return true;
}

bool UiDriver::DoubleClickTreeItem(HWND tree, const std::string& textOrPath) const {
  POINT at;
  if (!TreePoint(tree, textOrPath, false, at)) return false;
  DoubleClick(tree, at);
  return true;
}

bool UiDriver::RightClickTreeItem(HWND tree, const std::string& textOrPath) const {
  POINT at;
  if (!TreePoint(tree, textOrPath, false, at)) return false;
  RightClick(tree, at);
  return true;
}

bool UiDriver::ClickTreeButton(HWND tree, const std::string& textOrPath) const {
  POINT at;
  if (!TreePoint(tree, textOrPath, true, at)) return false;
  Click(tree, at);
  return true;
}

std::vector<UiDriver::ListItem> UiDriver::ListItems(HWND list) {
  std::vector<ListItem> out;
  int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  auto header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  int columns = header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  columns = std::max(columns, 1);
  RECT client{};
  GetClientRect(list, &client);
  for (int i = 0; i < count; ++i) {
    ListItem li;
    li.index = i;
    for (int c = 0; c < columns; ++c) {
      char text[1024] = "";
      LVITEMA lv{};
      lv.iSubItem = c;
      lv.pszText = text;
      lv.cchTextMax = sizeof text;
      SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&lv));
      li.texts.push_back(text);
    }
    li.state = static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), 0xFFFF));
    RECT rc{};
    rc.left = LVIR_BOUNDS;
    if (SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc))) {
      RECT shown{};
      li.shown = IntersectRect(&shown, &rc, &client) != FALSE;
      MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&rc), 2);
      li.screen = rc;
    }
    out.push_back(li);
  }
  return out;
}

int UiDriver::FindListItem(HWND list, const std::string& text) {
  int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char buf[1024] = "";
    LVITEMA lv{};
    lv.pszText = buf;
    lv.cchTextMax = sizeof buf;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&lv));
    if (text == buf) return i;
  }
  return -1;
}

bool UiDriver::ClickListItem(HWND list, int index, unsigned modifiers) const {
  POINT at;
  if (!ListPoint(list, index, at)) return false;
  if (modifiers & kShift) user::InjectKey(VK_SHIFT, true);
  if (modifiers & kControl) user::InjectKey(VK_CONTROL, true);
  Click(list, at);
  if (modifiers & kControl) user::InjectKey(VK_CONTROL, false);
  if (modifiers & kShift) user::InjectKey(VK_SHIFT, false);
  return true;
}

bool UiDriver::DoubleClickListItem(HWND list, int index) const {
  POINT at;
  if (!ListPoint(list, index, at)) return false;
  DoubleClick(list, at);
  return true;
}

bool UiDriver::RightClickListItem(HWND list, int index) const {
  POINT at;
  if (!ListPoint(list, index, at)) return false;
  RightClick(list, at);
  return true;
}

bool UiDriver::ClickListColumn(HWND list, int column) const {
  auto header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  RECT rc{};
  if (!header || !IsWindowVisible(header) ||
      !SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&rc)))
    return false;
  Click(header, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
  return true;
}

void UiDriver::Press(UINT vk, unsigned modifiers) const {
  if (modifiers & kShift) user::InjectKey(VK_SHIFT, true);
  if (modifiers & kControl) user::InjectKey(VK_CONTROL, true);
  if (modifiers & kAlt) user::InjectKey(VK_MENU, true);
  user::InjectKey(vk, true);
  user::InjectKey(vk, false);
  if (modifiers & kAlt) user::InjectKey(VK_MENU, false);
  if (modifiers & kControl) user::InjectKey(VK_CONTROL, false);
  if (modifiers & kShift) user::InjectKey(VK_SHIFT, false);
}

void UiDriver::Type(const std::string& text) const {
  for (char c : text) user::InjectChar(c);
}

void UiDriver::Foreground(HWND hwnd) { SetForegroundWindow(hwnd); }

void UiDriver::RunUntilIdle() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    HWND top = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
    if (top && user::DialogTemplateOf(top) && IsDialogMessageA(top, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

void UiDriver::Later(std::function<void()> step) {
  steps_.push_back(std::move(step));
  // WM_TIMER comes only when nothing else is queued: the loop has gone idle.
  SetTimer(helper_, kStepTimer, USER_TIMER_MINIMUM, nullptr);
}

void UiDriver::When(std::function<bool()> ready, std::function<void()> step) {
  Later([this, ready, step]() mutable {
    if (ready())
      step();
    else
      When(std::move(ready), std::move(step));
  });
}

void UiDriver::WhenShown(const std::string& caption, std::function<void(HWND)> step) {
  When([this, caption] { return Visible(FindByCaption(caption)); },
       [this, caption, step] { step(FindByCaption(caption)); });
}

FileDialogResponder::FileDialogResponder() { previous_ = user::SetFileDialogResponder(this); }
FileDialogResponder::~FileDialogResponder() { user::SetFileDialogResponder(previous_); }

void FileDialogResponder::Answer(const std::string& windowsPath, int filterIndex) {
  std::lock_guard<std::mutex> g(mutex_);
  answers_.push_back(user::FileDialogAnswer{true, windowsPath, filterIndex});
}

void FileDialogResponder::Cancel() {
  std::lock_guard<std::mutex> g(mutex_);
  answers_.push_back(user::FileDialogAnswer{});
}

std::vector<user::FileDialogQuestion> FileDialogResponder::Questions() const {
  std::lock_guard<std::mutex> g(mutex_);
  return questions_;
}

size_t FileDialogResponder::Count() const {
  std::lock_guard<std::mutex> g(mutex_);
  return questions_.size();
}

bool FileDialogResponder::WaitForDialogs(size_t n, int64_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return asked_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return questions_.size() >= n; });
}

user::FileDialogAnswer FileDialogResponder::Respond(const user::FileDialogQuestion& question) {
  std::lock_guard<std::mutex> g(mutex_);
  questions_.push_back(question);
  asked_.notify_all();
  if (answers_.empty()) return user::FileDialogAnswer{};
  user::FileDialogAnswer a = answers_.front();
  answers_.pop_front();
  return a;
}

}  // namespace krt::testing
