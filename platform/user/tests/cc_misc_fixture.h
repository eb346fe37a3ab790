// Shared fixture of the common-control tests: a parent window that records the
// notifications its controls send (WM_NOTIFY by its code in wParam, WM_HSCROLL,
// WM_VSCROLL, WM_COMMAND, WM_CONTEXTMENU), can refuse changes the controls ask about
// and answers a tooltip's TTN_GETDISPINFO with "Asked".
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commctrl.h"
#include "fixture.h"
#include "gdi/surface.h"
#include "user/spy.h"
#include "user/test_driver.h"
#include "user/window.h"

namespace usertest {

inline constexpr const char* kMiscParentClass = "CcMiscTestParent";

// What the parent answers to WM_NOTIFY codes that ask (TCN_SELCHANGING, UDN_DELTAPOS).
inline LRESULT g_miscVeto = 0;

inline LRESULT CALLBACK MiscParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      RecordMessage(hwnd, msg, hdr->code, static_cast<LPARAM>(hdr->idFrom));
      if (hdr->code == TTN_GETDISPINFOA) std::strcpy(reinterpret_cast<NMTTDISPINFOA*>(lParam)->szText, "Asked");
      return (hdr->code == TCN_SELCHANGING || hdr->code == UDN_DELTAPOS) ? g_miscVeto : 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_COMMAND:
    case WM_CONTEXTMENU:
      RecordMessage(hwnd, msg, wParam, lParam);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

class MiscCcTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = MiscParentProc;
    wc.lpszClassName = kMiscParentClass;
    RegisterClassA(&wc);
    g_miscVeto = 0;
    parent_ = CreateWindowExA(0, kMiscParentClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
    created_.push_back(parent_);
    Log().SetParentWindow(parent_);
  }
  void TearDown() override {
    if (previousDriver_) user::SetDisplayDriver(previousDriver_);
    UserTest::TearDown();
  }

  HWND Control(const char* cls, DWORD style, RECT r, int id = 100, const char* text = "") {
    HWND h = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                             nullptr);
    EXPECT_NE(h, nullptr) << cls;
    return h;
  }
  // Starts with an empty log (what creation sent is not part of the test).
  void Quiet() {
    Pump();
    Log().Clear();
  }
  // A recording display, so that top-level windows get pixels.
  void UseTestDisplay() {
    driver_ = std::make_shared<user::TestDriver>();
    previousDriver_ = user::SetDisplayDriver(driver_);
  }
  // The display-list entries drawn through `hwnd`'s DCs of one operation.
  static std::vector<gdi::DrawRecord> Drawn(HWND top, const std::string& op) {
    std::vector<gdi::DrawRecord> out;
    auto surface = user::WindowSurface(top);
    if (!surface) return out;
    for (const gdi::DrawRecord& r : surface->DisplayList())
      if (r.op == op) out.push_back(r);
    return out;
  }
  static std::string WindowText(HWND hwnd) {
    char buf[256] = {};
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
  }
  // The spy's line of a window.
  static std::string SpyLine(HWND hwnd) {
    char id[16];
    std::snprintf(id, sizeof id, "%08lX ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hwnd)));
    std::string dump = user::SpyDump();
    size_t at = dump.find(id);
    if (at == std::string::npos) return {};
    return dump.substr(at, dump.find('\n', at) - at);
  }

  HWND parent_ = nullptr;
  std::shared_ptr<user::TestDriver> driver_;
  std::shared_ptr<user::DisplayDriver> previousDriver_;
};

}  // namespace usertest
