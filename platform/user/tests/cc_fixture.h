// Shared fixture of the common-control tests: a parent window that records each WM_NOTIFY
// it gets as {WM_NOTIFY, code, detail} (so that message-sequence tables state the
// notifications) and can refuse chosen ones, as a parent returning TRUE does.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "commctrl.h"
#include "fixture.h"

namespace usertest {

inline constexpr const char* kCcParentClass = "CcTestParent";

// What the parent records as lParam of a notification: the action of tree notifications,
// the key of key notifications, the item of list notifications, 0 otherwise.
inline LPARAM NotifyDetail(const NMHDR* hdr) {
  switch (hdr->code) {
    case TVN_SELCHANGINGA:
    case TVN_SELCHANGEDA:
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDEDA: return static_cast<LPARAM>(reinterpret_cast<const NMTREEVIEWA*>(hdr)->action);
    case TVN_DELETEITEMA: return reinterpret_cast<const NMTREEVIEWA*>(hdr)->itemOld.lParam;
    case TVN_KEYDOWN: return reinterpret_cast<const NMTVKEYDOWN*>(hdr)->wVKey;
    case LVN_KEYDOWN: return reinterpret_cast<const NMLVKEYDOWN*>(hdr)->wVKey;
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
    case LVN_DELETEITEM:
    case LVN_DELETEALLITEMS:
    case LVN_INSERTITEM:
    case LVN_ITEMACTIVATE: return reinterpret_cast<const NMLISTVIEW*>(hdr)->iItem;
    case LVN_COLUMNCLICK: return reinterpret_cast<const NMLISTVIEW*>(hdr)->iSubItem;
    case NM_CLICK:
    case NM_DBLCLK:
    case NM_RCLICK: {
      // A list view's clicks carry the item under the mouse (-1: none).
      char cls[32] = "";
      GetClassNameA(hdr->hwndFrom, cls, sizeof cls);
      return std::string(cls) == WC_LISTVIEWA ? reinterpret_cast<const NMITEMACTIVATE*>(hdr)->iItem : 0;
    }
    default: return 0;
  }
}

class CcTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = kCcParentClass;
    RegisterClassA(&wc);  // once per process
    Refuse().clear();
    OnNotify() = nullptr;
    parent_ = CreateWindowExA(0, kCcParentClass, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    created_.push_back(parent_);
  }
  void TearDown() override {
    OnNotify() = nullptr;
    UserTest::TearDown();
  }

  // Starts recording the parent's notifications from a quiet state.
  void Record() {
    Pump();
    Log().Reset();
    Log().Watch(parent_);
    Log().SetParentWindow(parent_);
  }

  // Notification codes the parent answers TRUE.
  static std::set<UINT>& Refuse() {
    static std::set<UINT> codes;
    return codes;
  }
  // Called for each notification before it is answered (e.g. to hit-test at the cursor).
  static std::function<void(const NMHDR*)>& OnNotify() {
    static std::function<void(const NMHDR*)> fn;
    return fn;
  }

  static LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      RecordMessage(hwnd, WM_NOTIFY, hdr->code, NotifyDetail(hdr));
      if (OnNotify()) OnNotify()(hdr);
      return Refuse().count(hdr->code) ? TRUE : FALSE;
    }
    if (msg == WM_CONTEXTMENU) {
      RecordMessage(hwnd, msg, wParam, 0);
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }

  HWND parent_ = nullptr;
};

// A table entry for a notification: {WM_NOTIFY, sent | parent | wparam | lparam, code, detail}.
constexpr Msg Note(UINT code, LPARAM detail = 0) {
  return Msg{WM_NOTIFY, sent | parent | wparam | lparam, static_cast<WPARAM>(code), detail};
}

}  // namespace usertest
