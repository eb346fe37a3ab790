/*
 * Operates windows the way a user would and reads their state back for tests. Lookups enumerate
 * top-level windows, state comes from control messages, and clicks and keys are injected at screen
 * positions computed from the controls' own rectangles. Injected input takes effect once the
 * owning thread pumps its queue, which RunUntilIdle does for the calling thread. Work that must
 * happen inside a modal loop is queued as steps, which a timer on a hidden helper window runs one
 * at a time. The last part answers file dialogs from a prepared queue and records what each one
 * asked.
 */
#include "testing/ui_driver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <vector>

#include "commctrl.h"
#include "user/controls.h"
#include "user/window.h"

namespace krt::testing {
namespace {

// Carries the predicate in and the result out through the single LPARAM of EnumWindows. It can
// live on the caller's stack because the enumeration finishes before EnumWindows returns.
struct Search {
  std::function<bool(HWND)> match;
  HWND found = nullptr;
};

BOOL CALLBACK SearchProc(HWND hwnd, LPARAM lParam) {
  auto* s = reinterpret_cast<Search*>(lParam);
  if (s->match(hwnd)) {
    s->found = hwnd;
    // FALSE ends the enumeration, so the first matching window wins.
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
  // The predicate stores each result, so the handle returned is the one from the last poll, and
  // null after a timeout.
  WaitUntil([&] { return (found = find()) != nullptr; }, timeoutMs);
  return found;
}

// In client coordinates: an 80 by 20 client area gives (40, 10).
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
  // The pointer moves there first, so the target sees it arrive before the button goes down.
  user::InjectMouse(WM_MOUSEMOVE, screen);
  user::InjectMouse(down, screen);
  // Works for left and right alike: WM_LBUTTONDOWN is 0x0201 and its button-up 0x0202,
  // WM_RBUTTONDOWN 0x0204 and its button-up 0x0205.
  user::InjectMouse(down + 1, screen);  // the matching WM_xBUTTONUP
}

}  // namespace

constexpr const char* kHelperClass = "KrtUiDriverHelper";
constexpr UINT_PTR kStepTimer = 1;

UiDriver::UiDriver() : display_(std::make_shared<user::TestDriver>()) {
  // Installed before the helper window is created; the destructor goes the other way and destroys
  // the window before putting the previous driver back.
  previous_ = user::SetDisplayDriver(display_);
  WNDCLASSA wc{};
  wc.lpfnWndProc = HelperProc;
  wc.lpszClassName = kHelperClass;
  RegisterClassA(&wc);  // once per process; later calls fail harmlessly
  helper_ = CreateWindowExA(0, kHelperClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // Messages sent during creation arrive before this pointer is set. HelperProc copes because it
  // reads the pointer for the step timer alone.
  SetWindowLongPtrA(helper_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

UiDriver::~UiDriver() {
  if (IsWindow(helper_)) DestroyWindow(helper_);
  user::SetDisplayDriver(previous_);
}

LRESULT CALLBACK UiDriver::HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_TIMER || wParam != kStepTimer) return DefWindowProcA(hwnd, msg, wParam, lParam);
  auto* self = reinterpret_cast<UiDriver*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // A window timer repeats until killed; it is armed again below just when steps remain.
  KillTimer(hwnd, kStepTimer);
  if (!self || self->steps_.empty()) return 0;
  std::function<void()> step = std::move(self->steps_.front());
  // The step leaves the queue before it runs, since it may itself call Later and change steps_.
  self->steps_.pop_front();
  // Armed before the step runs: a step that opens a modal dialog does not return until the dialog
  // closes, and the following steps must still fire inside that dialog's loop.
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
    // Window class names are case-insensitive, so "button" finds "Button"; captions in
    // FindByCaption are compared exactly.
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  });
}

HWND UiDriver::FindDialog(HMODULE module, int templateId) const {
  HRSRC res = FindResourceA(module, MAKEINTRESOURCE(templateId), RT_DIALOG);
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  const void* tmpl = data ? LockResource(data) : nullptr;
  // Without this return a null template would match the first window for which DialogTemplateOf
  // yields null.
  if (!tmpl) return nullptr;
  // Compares addresses, not contents: the dialog must have been created from this very resource in
  // this module.
  return FindTop([&](HWND h) { return user::DialogTemplateOf(h) == tmpl; });
}

HWND UiDriver::WaitForCaption(const std::string& caption, int64_t timeoutMs) const {
  return WaitFor([&] { return FindByCaption(caption); }, timeoutMs);
}

HWND UiDriver::WaitForDialog(HMODULE module, int templateId, int64_t timeoutMs) const {
  return WaitFor([&] { return FindDialog(module, templateId); }, timeoutMs);
}

// An empty caption accepts any message box.
HWND UiDriver::FindMessageBox(const std::string& caption) const {
  return FindTop([&](HWND h) { return user::IsMessageBox(h) && (caption.empty() || Text(h) == caption); });
}

HWND UiDriver::WaitForMessageBox(const std::string& caption, int64_t timeoutMs) const {
  return WaitFor([&] { return FindMessageBox(caption); }, timeoutMs);
}

std::string UiDriver::MessageBoxText(HWND box) { return Text(GetDlgItem(box, 0xFFFF)); }

void UiDriver::ClickButton(HWND dialog, int id) const {
  if (HWND button = Control(dialog, id)) Click(button);
}

// Looks among the direct children first and then searches each child's subtree depth first, so a
// direct child wins over a nested control with the same id. Null when no level has it.
HWND UiDriver::Control(HWND parent, int id) {
  if (HWND direct = GetDlgItem(parent, id)) return direct;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (HWND deeper = Control(c, id)) return deeper;
  return nullptr;
}

std::string UiDriver::Text(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  // One extra character for the terminator GetWindowTextA writes. For "OK" the length is 2, the
  // buffer 3 and the copied count 2, and the resize below cuts the terminator off again.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return s;
}

bool UiDriver::Visible(HWND hwnd) { return IsWindowVisible(hwnd) != FALSE; }
bool UiDriver::Enabled(HWND hwnd) { return IsWindowEnabled(hwnd) != FALSE; }
int UiDriver::CheckState(HWND hwnd) { return static_cast<int>(SendMessageA(hwnd, BM_GETCHECK, 0, 0)); }

// The null test keeps a null handle from counting as focused when GetFocus returns null.
bool UiDriver::Focused(HWND hwnd) { return hwnd && GetFocus() == hwnd; }

// Reads both ends through pointers because the message's return value packs them into 16 bits
// each. Equal values mean a caret with nothing selected.
std::pair<int, int> UiDriver::Selection(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {static_cast<int>(start), static_cast<int>(end)};
}

bool UiDriver::ReadOnly(HWND edit) { return (GetWindowLongA(edit, GWL_STYLE) & ES_READONLY) != 0; }

std::vector<std::string> UiDriver::TabItems(HWND tab) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[256] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    out.emplace_back(buf);
  }
  return out;
}

int UiDriver::TabSelection(HWND tab) { return static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0)); }

std::string UiDriver::StatusText(HWND statusBar, int part) {
  LRESULT info = SendMessageA(statusBar, SB_GETTEXTLENGTHA, static_cast<WPARAM>(part), 0);
  // The low word of the reply is the text length; the high word holds the drawing style and must
  // not be counted.
  std::string s(static_cast<size_t>(LOWORD(info)) + 1, '\0');
  SendMessageA(statusBar, SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(s.data()));
  s.resize(LOWORD(info));
  return s;
}

// Each control class has its own position message, so the lowercased class name selects it; any
// other class is asked as a scroll bar.
int UiDriver::Position(HWND control) {
  char cls[64] = {};
  GetClassNameA(control, cls, sizeof cls);
  std::string name = cls;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "msctls_trackbar32") return static_cast<int>(SendMessageA(control, TBM_GETPOS, 0, 0));
  if (name == "msctls_progress32") return static_cast<int>(SendMessageA(control, PBM_GETPOS, 0, 0));
  if (name == "msctls_updown32") return static_cast<int>(SendMessageA(control, UDM_GETPOS32, 0, 0));
  return static_cast<int>(SendMessageA(control, SBM_GETPOS, 0, 0));
}

DWORD UiDriver::IpAddress(HWND control) {
  DWORD a = 0;
  SendMessageA(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&a));
  return a;
}

SYSTEMTIME UiDriver::DateTime(HWND picker) {
  SYSTEMTIME st{};
  SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  return st;
}

void UiDriver::ClickTab(HWND tab, int index) const {
  RECT r{};
  SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  Click(tab, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void UiDriver::Click(HWND hwnd) const { Click(hwnd, Centre(hwnd)); }
void UiDriver::Click(HWND hwnd, POINT client) const { Button(WM_LBUTTONDOWN, ToScreen(hwnd, client)); }

// Injects two complete clicks at one screen point and no WM_LBUTTONDBLCLK; recognising the pair as
// a double click is left to the input handling.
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

// Lists the whole tree, collapsed branches included, with each parent directly before its subtree.
// FindTreeItem depends on that order to rebuild paths. An explicit stack takes the place of
// recursion.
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
    // Pushed in reverse so the first sibling is popped first. With roots A and B and children A1
    // and A2 under A, the output is A, A1, A2, B.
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
    // TVM_GETITEMRECT reads the item handle from the start of the rectangle it then fills, hence
    // the store through a cast. It fails for an item under a collapsed parent, and shown and
    // screen are then left unset.
    RECT rc{};
    *reinterpret_cast<HTREEITEM*>(&rc) = p.item;
    if (SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc))) {
      RECT shown{};
      // Must come before the mapping below, because both rectangles are still in client
      // coordinates here.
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

// Text without a backslash finds the first item with that label at any level. Text with one is a
// full path from a root item, so a label that itself contains a backslash cannot be found by its
// text alone.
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
    // For "A\B" the first pass takes "A" and moves start to 2; the second finds no separator,
    // takes "B" and ends the loop.
    parts.push_back(textOrPath.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  // Depth-first order: an item's path is the chain of the latest item at each level above it.
  std::vector<std::string> chain;
  for (const TreeItem& i : items) {
    // Cuts the chain back to the item's ancestors. After A\B, a level 1 item C leaves just A and
    // then gives A\C. The chain is long enough each time because a parent is listed before its
    // children.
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
    // The expand button lies left of the icon, centred in the indent. With a label at 40, 16 pixel
    // icons and an indent of 19, x is 40 - 17 - 9 = 14; without an image list it is 31.
    at.x = rc.left - (cx ? cx + 1 : 0) - indent / 2;
  }
  // An item scrolled out of view gives false, since a click at its position would land outside the
  // tree.
  return PtInRect(&client, at) != FALSE;
}

bool ListPoint(HWND list, int index, POINT& at) {
  RECT rc{};
  // The list view reads the wanted part of the item from rc.left and then overwrites it with the
  // result.
  rc.left = LVIR_LABEL;
  if (!SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc))) return false;
  RECT client{};
  GetClientRect(list, &client);
  at = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  return PtInRect(&client, at) != FALSE;
}

}  // namespace

// As in the other tree and list view clicks built on TreePoint and ListPoint, false means nothing
// was injected; the item is not scrolled into view first.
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
  // A list without a header still has item text, so at least one column is read.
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

// Compares the first column exactly and returns the first match, or -1. At most 1023 characters
// are read, so a longer text cannot match.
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
  // Checked before a modifier goes down, so a failed lookup leaves no key held.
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

// The header is a window of its own and its rectangles are in its own client coordinates, so the
// click goes to it and not to the list.
bool UiDriver::ClickListColumn(HWND list, int column) const {
  auto header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  RECT rc{};
  if (!header || !IsWindowVisible(header) ||
      !SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&rc)))
    return false;
  Click(header, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
  return true;
}

// Modifiers go down first and come up last, in reverse order: 'A' with kControl gives Control
// down, A down, A up, Control up.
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

void UiDriver::TypeInto(HWND edit, const std::string& text, bool replace) const {
  Click(edit);
  // Keys go to the focus window as they are queued: let the click give the edit the focus.
  RunUntilIdle();
  // Control+A selects the old text so that the first typed character replaces it; Control+End puts
  // the caret at the end so that typing appends.
  Press(replace ? 'A' : VK_END, kControl);
  Type(text);
}

static bool IsComboBox(HWND hwnd) {
  // Longer class names are cut to 15 characters, which still cannot equal the eight of "ComboBox".
  char cls[16] = {};
  return GetClassNameA(hwnd, cls, sizeof cls) && _stricmp(cls, "ComboBox") == 0;
}

// Combo boxes and list boxes answer different messages, so the class picks the set. An error count
// is negative and yields an empty list.
std::vector<std::string> UiDriver::Items(HWND hwnd) {
  bool combo = IsComboBox(hwnd);
  int n = static_cast<int>(SendMessageA(hwnd, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) {
    LRESULT len = SendMessageA(hwnd, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // Room for the terminator the control writes; an error length counts as 0.
    std::string text(static_cast<size_t>(std::max<LRESULT>(len, 0)) + 1, '\0');
    len = SendMessageA(hwnd, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(len, 0)));
    items.push_back(std::move(text));
  }
  return items;
}

int UiDriver::CurrentItem(HWND hwnd) {
  return static_cast<int>(SendMessageA(hwnd, IsComboBox(hwnd) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
}

std::vector<int> UiDriver::SelectedItems(HWND list) {
  LRESULT n = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
  // LB_GETSELCOUNT gives LB_ERR for a single-selection list, where the current item is the whole
  // selection.
  if (n == LB_ERR) {
    int cur = CurrentItem(list);
    return cur >= 0 ? std::vector<int>{cur} : std::vector<int>{};
  }
  std::vector<int> items(static_cast<size_t>(std::max<LRESULT>(n, 0)));
  n = SendMessageA(list, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
  items.resize(static_cast<size_t>(std::max<LRESULT>(n, 0)));
  return items;
}

RECT UiDriver::ItemScreenRect(HWND list, int index) {
  RECT r{};
  if (SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) != 1 ||
      !IsWindowVisible(list))
    return RECT{};
  RECT client{};
  GetClientRect(list, &client);
  // An item scrolled out of view becomes an empty rectangle here. Mapping shifts it but keeps it
  // empty, so callers can still test it with IsRectEmpty.
  IntersectRect(&r, &r, &client);
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

namespace {
// A point inside item `index`, scrolling it into view first.
bool ItemPoint(HWND list, int index, POINT& screen) {
  RECT r = UiDriver::ItemScreenRect(list, index);
  // A partly visible item counts as out of view: with an item height of 16 and 6 pixels left after
  // clipping, the list scrolls the item to the top and measures again.
  if (IsRectEmpty(&r) || r.bottom - r.top < SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)) {
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    r = UiDriver::ItemScreenRect(list, index);
  }
  if (IsRectEmpty(&r)) return false;
  // Stays near the left edge, within narrow items too: a width of 200 gives an offset of 5, a
  // width of 6 gives 3.
  screen = POINT{r.left + std::min<int>(5, (r.right - r.left) / 2), (r.top + r.bottom) / 2};
  return true;
}

// Pumps just when the caller owns the window, since PeekMessageA reads the calling thread's queue;
// a window on another thread relies on that thread's own loop.
void RunFor(HWND hwnd) {
  if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) UiDriver::RunUntilIdle();
}
}  // namespace

void UiDriver::ClickItem(HWND list, int index, unsigned modifiers) const {
  RunFor(list);  // earlier clicks land before the list may scroll
  POINT p{};
  if (!ItemPoint(list, index, p)) return;
  if (modifiers & kShift) user::InjectKey(VK_SHIFT, true);
  if (modifiers & kControl) user::InjectKey(VK_CONTROL, true);
  Button(WM_LBUTTONDOWN, p);
  if (modifiers & kControl) user::InjectKey(VK_CONTROL, false);
  if (modifiers & kShift) user::InjectKey(VK_SHIFT, false);
}

void UiDriver::DoubleClickItem(HWND list, int index) const {
  RunFor(list);
  POINT p{};
  if (!ItemPoint(list, index, p)) return;
  Button(WM_LBUTTONDOWN, p);
  Button(WM_LBUTTONDOWN, p);
}

// Selects an entry by clicking, as a user would, and reports whether the combo box ended up on it.
// The text must equal a whole entry, ignoring case; -1 starts the search at the first one.
bool UiDriver::ChooseInCombo(HWND combo, const std::string& text) const {
  int index = static_cast<int>(
      SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (index < 0 || !GetComboBoxInfo(combo, &info)) return false;
  // No button rectangle means a simple combo box, whose list is permanently shown and needs no
  // dropping down.
  if (IsRectEmpty(&info.rcButton)) {
    ClickItem(info.hwndList, index);
    RunFor(combo);
  } else {
    // The button toggles the list, so clicking it while the list is open would close it.
    if (!SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) {
      POINT b{(info.rcButton.left + info.rcButton.right) / 2, (info.rcButton.top + info.rcButton.bottom) / 2};
      Click(combo, b);
      RunFor(combo);
      if (!WaitUntil([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; })) return false;
    }
    ClickItem(info.hwndList, index);
    RunFor(combo);
    // The result is not tested here: the selection compared below decides success.
    WaitUntil([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; });
  }
  return SendMessageA(combo, CB_GETCURSEL, 0, 0) == index;
}

void UiDriver::Foreground(HWND hwnd) { SetForegroundWindow(hwnd); }

void UiDriver::RunUntilIdle() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Puts the quit request back for the caller's own loop. Returning at once matters, as this
      // loop would otherwise keep fetching it.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    HWND top = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
    // Dialogs get their keyboard handling, such as Tab and Enter, from IsDialogMessageA; a message
    // it handles must not be dispatched again.
    if (top && user::DialogTemplateOf(top) && IsDialogMessageA(top, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Queues a step to run from the helper window's timer, in the order added and on the thread that
// created the driver, which must be pumping messages. Setting the timer again while it is pending
// restarts it rather than adding a second one.
void UiDriver::Later(std::function<void()> step) {
  steps_.push_back(std::move(step));
  // WM_TIMER comes only when nothing else is queued: the loop has gone idle.
  SetTimer(helper_, kStepTimer, USER_TIMER_MINIMUM, nullptr);
}

void UiDriver::When(std::function<bool()> ready, std::function<void()> step) {
  // A step that is not ready goes to the back of the queue, so later steps can overtake it, and it
  // is tried again on a later tick with no time limit. The lambda is mutable because it moves its
  // captures into the new entry.
  Later([this, ready, step]() mutable {
    if (ready())
      step();
    else
      When(std::move(ready), std::move(step));
  });
}

// Looks the window up again when the step runs instead of keeping the handle from the check.
void UiDriver::WhenShown(const std::string& caption, std::function<void(HWND)> step) {
  When([this, caption] { return Visible(FindByCaption(caption)); },
       [this, caption, step] { step(FindByCaption(caption)); });
}

void UiDriver::WhenMessageBox(std::function<void(HWND)> step) {
  When([this] { return Visible(FindMessageBox()); }, [this, step] { step(FindMessageBox()); });
}

// Registers itself and remembers the responder it replaces, so nested responders must be destroyed
// in reverse order of creation.
FileDialogResponder::FileDialogResponder() { previous_ = user::SetFileDialogResponder(this); }
FileDialogResponder::~FileDialogResponder() { user::SetFileDialogResponder(previous_); }

// Answers are used in the order queued, one for each dialog, so they can be prepared before the
// dialogs open.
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
  // Counts every dialog since construction, not just new ones: with two already asked, waiting for
  // 2 returns true at once.
  return asked_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return questions_.size() >= n; });
}

user::FileDialogAnswer FileDialogResponder::Respond(const user::FileDialogQuestion& question) {
  std::lock_guard<std::mutex> g(mutex_);
  questions_.push_back(question);
  // Waiters wake even when no answer is queued. The lock is held until return, so a woken waiter
  // sees the question recorded and the answer already taken.
  asked_.notify_all();
  // With no answer queued, the dialog gets the same default answer that Cancel queues, so it does
  // not block.
  if (answers_.empty()) return user::FileDialogAnswer{};
  user::FileDialogAnswer a = answers_.front();
  answers_.pop_front();
  return a;
}

}  // namespace krt::testing
