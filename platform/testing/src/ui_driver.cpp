#include "testing/ui_driver.h"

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

std::pair<int, int> UiDriver::Selection(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {static_cast<int>(start), static_cast<int>(end)};
}

bool UiDriver::ReadOnly(HWND edit) { return (GetWindowLongA(edit, GWL_STYLE) & ES_READONLY) != 0; }

void UiDriver::Click(HWND hwnd) const { Click(hwnd, Centre(hwnd)); }
void UiDriver::Click(HWND hwnd, POINT client) const { Button(WM_LBUTTONDOWN, ToScreen(hwnd, client)); }

void UiDriver::DoubleClick(HWND hwnd) const {
  POINT p = ToScreen(hwnd, Centre(hwnd));
  Button(WM_LBUTTONDOWN, p);
  Button(WM_LBUTTONDOWN, p);
}

void UiDriver::RightClick(HWND hwnd) const { RightClick(hwnd, Centre(hwnd)); }
void UiDriver::RightClick(HWND hwnd, POINT client) const { Button(WM_RBUTTONDOWN, ToScreen(hwnd, client)); }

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
  Press(replace ? 'A' : VK_END, kControl);
  Type(text);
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

void UiDriver::WhenMessageBox(std::function<void(HWND)> step) {
  When([this] { return Visible(FindMessageBox()); }, [this, step] { step(FindMessageBox()); });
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
