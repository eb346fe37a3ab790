// Control bars: their share of the frame's layout, their commands passed to the frame,
// their idle updates, the status bar's panes and the dialog bar's template.
#include "mfc/bars.h"

#include <algorithm>
#include <cstring>

#include "mfc/app.h"
#include "mfc/resource.h"
#include "mfc/wndmsg.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

namespace {

// Starts at the parent, so a window is not its own answer, and stops at the nearest ancestor whose
// permanent C++ object is a CFrameWnd.
CFrameWnd* FrameOf(const CWnd* wnd) {
  for (HWND h = ::GetParent(wnd->m_hWnd); h; h = ::GetParent(h))
    if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(h))) return frame;
  return nullptr;
}

// The text of string nID after its first '\n' (all of it without one); empty if none.
CString ToolText(UINT nID) {
  CString full;
  if (!nID || !full.LoadString(nID)) return CString();
  int nl = full.Find('\n');
  // "Open a file\nOpen" gives "Open": the part before the newline is left out.
  return nl < 0 ? full : full.Mid(nl + 1);
}

// Copies text into a buffer of size chars, cut to fit and always terminated.
void CopyText(LPSTR buffer, size_t size, const CString& text) {
  if (!size) return;
  size_t n = std::min(size - 1, size_t(text.GetLength()));
  std::memcpy(buffer, static_cast<LPCSTR>(text), n);
  buffer[n] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- CControlBar

CControlBar::CControlBar() = default;
CControlBar::~CControlBar() {
  if (m_hWnd) DestroyWindow();
}

void CControlBar::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

// Splits the caller's style: the CBRS_ALL bits stay in m_dwStyle and leave dwStyle, so that
// Windows does not take them for window styles. It has to run before dwStyle is used to create a
// window.
void CControlBar::SetBarStyleFromCreate(DWORD& dwStyle) {
  m_dwStyle = dwStyle & CBRS_ALL;
  dwStyle &= ~CBRS_ALL;
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
  if (m_dwStyle == dwStyle) return;
  m_dwStyle = dwStyle;
  if (CFrameWnd* frame = GetDockingFrame()) frame->RecalcLayout();
}

void CControlBar::EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY; }

// Tests the bar's own style bit, unlike ::IsWindowVisible, so a bar in a frame that is still
// hidden counts as visible and gets its place in the layout.
BOOL CControlBar::IsVisible() const { return m_hWnd && (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE); }

CFrameWnd* CControlBar::GetDockingFrame() const { return m_pDockSite ? m_pDockSite : FrameOf(this); }

int CControlBar::GetCount() const {
  int n = 0;
  for (HWND c = ::GetTopWindow(m_hWnd); c; c = ::GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

// 32767 stands for the full length. When stretching, OnSizeParent uses only the thickness from
// here and leaves the bar as long as the free rectangle.
CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = m_sizeDefault;
  if (bStretch) (bHorz ? size.cx : size.cy) = 32767;
  return size;
}

// Takes the bar's strip out of layout->rect and leaves the remainder to bars asked later, so the
// order of the calls decides who gets the corners. In a free area of 640 by 480, a bottom bar 20
// high gets y 460 to 480, rect.bottom becomes 460 and sizeTotal.cy grows by 20.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  if (!IsVisible() || !align) return 0;
  CRect free(layout->rect);
  BOOL horz = (align & CBRS_ORIENT_HORZ) != 0;
  CSize size = CalcFixedLayout(layout->bStretch, horz);
  CRect bar = free;
  if (align & CBRS_ALIGN_TOP) {
    // The clamp keeps the bar inside the free area when less than its thickness is left.
    bar.bottom = std::min(free.bottom, free.top + size.cy);
    layout->rect.top = bar.bottom;
    layout->sizeTotal.cy += bar.Height();
  } else if (align & CBRS_ALIGN_BOTTOM) {
    bar.top = std::max(free.top, free.bottom - size.cy);
    layout->rect.bottom = bar.top;
    layout->sizeTotal.cy += bar.Height();
  } else if (align & CBRS_ALIGN_LEFT) {
    bar.right = std::min(free.right, free.left + size.cx);
    layout->rect.left = bar.right;
    layout->sizeTotal.cx += bar.Width();
  } else {
    bar.left = std::max(free.left, free.right - size.cx);
    layout->rect.right = bar.left;
    layout->sizeTotal.cx += bar.Width();
  }
  if (!layout->bStretch) (horz ? bar.right : bar.bottom) = (horz ? bar.left + size.cx : bar.top + size.cy);
  // Without hDWP the pass only measures: rect and sizeTotal have been updated, but the window
  // stays where it is.
  if (layout->hDWP)
    ::SetWindowPos(m_hWnd, nullptr, bar.left, bar.top, bar.Width(), bar.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

// Commands are looked up in the owner if that is a frame, otherwise in the docking frame. wParam
// says whether commands without a handler are to be disabled.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if (!IsVisible()) return 0;
  CFrameWnd* target = DYNAMIC_DOWNCAST(CFrameWnd, GetOwner());
  if (!target) target = GetDockingFrame();
  if (target) OnUpdateCmdUI(target, BOOL(wParam));
  return 0;
}

LRESULT CControlBar::OnNeedToolText(WPARAM, LPARAM lParam) {
  auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
  UINT_PTR id = info->hdr.idFrom;
  // A tool added by window carries the control's handle in idFrom; the control's ID is also the ID
  // of the string to show.
  if (info->uFlags & TTF_IDISHWND) id = UINT_PTR(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
  CString text = ToolText(UINT(id));
  CopyText(info->szText, sizeof info->szText, text);
  // szText is part of the caller's structure, so the text outlives the local CString. A null hinst
  // marks lpszText as a string and not a resource.
  info->lpszText = info->szText;
  info->hinst = nullptr;
  return 0;
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
      if (nmhdr && nmhdr->code == TTN_NEEDTEXT && nmhdr->hwndFrom == m_toolTip.m_hWnd)
        return OnNeedToolText(wParam, lParam);
      [[fallthrough]];
    }
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: {
      // The bar's own handlers (and the controls' reflected ones) first, then its owner:
      // the bar's buttons are the frame's commands.
      LRESULT result = 0;
      if (OnWndMsg(message, wParam, lParam, &result)) return result;
      // The owner's result goes back to the sender, which matters for messages such as
      // WM_COMPAREITEM, where it is the answer.
      if (CWnd* owner = GetOwner()) return owner->SendMessage(message, wParam, lParam);
      return DefWindowProc(message, wParam, lParam);
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- CStatusBar

// Updates one indicator pane: disabled panes show no text.
class CStatusCmdUI : public CCmdUI {
 public:
  // Must be set before DoUpdate, since the overrides reach their pane through it and m_nIndex.
  CStatusBar* bar = nullptr;
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    // Changes one bit and keeps the others. The pane's text stays stored, so enabling it again
    // brings the text back. SetPaneStyle returns early on an unchanged style, which keeps repeated
    // idle updates cheap.
    UINT style = bar->GetPaneStyle(int(m_nIndex)) & ~SBPS_DISABLED;
    if (!bOn) style |= SBPS_DISABLED;
    bar->SetPaneStyle(int(m_nIndex), style);
  }
  void SetCheck(int nCheck) override {
    UINT style = bar->GetPaneStyle(int(m_nIndex)) & ~SBPS_POPOUT;
    if (nCheck) style |= SBPS_POPOUT;
    bar->SetPaneStyle(int(m_nIndex), style);
  }
  void SetText(LPCTSTR lpszText) override { bar->SetPaneText(int(m_nIndex), lpszText); }
};

CStatusBar::CStatusBar() {
  m_cxLeftBorder = m_cxRightBorder = 0;
  m_cyTopBorder = m_cyBottomBorder = 0;
}
// GetStatusBarCtrl lends the window handle to m_ctrl. Clearing it before m_ctrl is destroyed
// leaves the window to the CControlBar destructor, which runs later.
CStatusBar::~CStatusBar() { m_ctrl.m_hWnd = nullptr; }

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  SetBarStyleFromCreate(dwStyle);
  // OnSizeParent skips a bar without an alignment, so the bottom is the default.
  if (!(m_dwStyle & CBRS_ALIGN_ANY)) m_dwStyle |= CBRS_ALIGN_BOTTOM;
  // The control keeps its own height; the frame's layout places it.
  dwStyle |= WS_CHILD | CCS_NOPARENTALIGN | CCS_NODIVIDER;
  if (!CWnd::Create(STATUSCLASSNAME, nullptr, dwStyle, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
  CRect rect;
  // The window was created with an empty rectangle, so this measures the height the control chose
  // for itself.
  GetWindowRect(&rect);
  m_nHeight = rect.Height();
  m_pDockSite = FrameOf(this);
  return TRUE;
}

// Replaces all panes. If a string is missing, its pane keeps the ID with no text and zero width,
// the other panes are still set up, and the result is FALSE.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  if (nIDCount < 0 || (nIDCount > 0 && !lpIDArray)) return FALSE;
  m_panes.assign(size_t(nIDCount), Pane{});
  BOOL ok = TRUE;
  HDC dc = ::GetDC(m_hWnd);
  // Text is measured in the control's own font, as the default font of the DC would give other
  // widths.
  HGDIOBJ oldFont = ::SelectObject(dc, HGDIOBJ(SendMessage(WM_GETFONT)));
  for (int i = 0; i < nIDCount; ++i) {
    Pane& pane = m_panes[size_t(i)];
    pane.nID = lpIDArray[i];
    if (pane.nID == ID_SEPARATOR) {
      // A separator has no text to measure, so it gets a quarter of the screen width, 480 on a
      // screen 1920 wide. One in first place also stretches.
      pane.cxText = ::GetSystemMetrics(SM_CXSCREEN) / 4;
      if (i == 0) pane.nStyle |= SBPS_STRETCH | SBPS_NOBORDERS;
      continue;
    }
    if (!pane.strText.LoadString(pane.nID)) {
      ok = FALSE;
      continue;
    }
    SIZE extent{};
    ::GetTextExtentPoint32A(dc, pane.strText, pane.strText.GetLength(), &extent);
    pane.cxText = extent.cx;
  }
  if (oldFont) ::SelectObject(dc, oldFont);
  ::ReleaseDC(m_hWnd, dc);
  UpdateAllPanes(TRUE, TRUE);
  return ok;
}

void CStatusBar::UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText) {
  if (!m_hWnd) return;
  if (bUpdateRects) {
    // borders[0] is the width of the horizontal border and borders[2] the gap between panes;
    // borders[1], the vertical border, is not needed.
    int borders[3] = {};
    ::SendMessageA(m_hWnd, SB_GETBORDERS, 0, LPARAM(borders));
    CRect client;
    GetClientRect(&client);
    // Each pane is its text's width plus its borders; stretching panes share what is left.
    int used = 0, stretching = 0;
    for (const Pane& p : m_panes) {
      used += p.cxText + 2 * borders[0] + borders[2];
      if (p.nStyle & SBPS_STRETCH) ++stretching;
    }
    // Zero when the panes already overfill the bar, so stretching panes keep at least their own
    // width.
    int extra = std::max(0, client.Width() - used);
    std::vector<int> rights;
    int right = 0, seen = 0;
    for (const Pane& p : m_panes) {
      right += p.cxText + 2 * borders[0] + borders[2];
      if (p.nStyle & SBPS_STRETCH) {
        ++seen;
        // The last stretching pane takes the rounding remainder: 101 spare pixels for two panes
        // give 50, then 101 - 50 = 51. The divisor is at least 1 here, because this pane was
        // counted above.
        right += seen == stretching ? extra - (extra / stretching) * (stretching - 1) : extra / stretching;
      }
      // SB_SETPARTS wants right edges measured from the left of the window and not widths, hence
      // the running sum.
      rights.push_back(right);
    }
    if (!rights.empty() && !stretching) rights.back() = -1;  // the last pane reaches the edge
    ::SendMessageA(m_hWnd, SB_SETPARTS, WPARAM(rights.size()), LPARAM(rights.data()));
    bUpdateText = TRUE;  // setting parts drops the texts' types
  }
  if (bUpdateText) {
    for (size_t i = 0; i < m_panes.size(); ++i) {
      const Pane& p = m_panes[i];
      // Passes on only the drawing bits; SBPS_STRETCH and SBPS_DISABLED are dealt with in this
      // class. The bits lie above the low byte, which holds the pane index in wParam.
      UINT type = p.nStyle & (SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW);
      LPCSTR text = (p.nStyle & SBPS_DISABLED) ? "" : static_cast<LPCSTR>(p.strText);
      ::SendMessageA(m_hWnd, SB_SETTEXT, WPARAM(i | type), LPARAM(text));
    }
  }
}

// The first match wins, so with several separators ID_SEPARATOR finds the leftmost.
int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].nID == nIDFind) return int(i);
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && size_t(nIndex) < m_panes.size() ? m_panes[size_t(nIndex)].nID : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  *lpRect = RECT{};
  ::SendMessageA(m_hWnd, SB_GETRECT, WPARAM(nIndex), LPARAM(lpRect));
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  if (nIndex < 0 || size_t(nIndex) >= m_panes.size()) {
    nID = nStyle = 0;
    cxWidth = 0;
    return;
  }
  const Pane& p = m_panes[size_t(nIndex)];
  nID = p.nID;
  nStyle = p.nStyle;
  cxWidth = p.cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  if (nIndex < 0 || size_t(nIndex) >= m_panes.size()) return;
  Pane& p = m_panes[size_t(nIndex)];
  // Compared before the fields are overwritten; the pane edges are worked out again only if the
  // style or width differs.
  bool layout = p.nStyle != nStyle || p.cxText != cxWidth;
  p.nID = nID;
  p.nStyle = nStyle;
  p.cxText = std::max(0, cxWidth);
  UpdateAllPanes(layout, TRUE);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
  return nIndex >= 0 && size_t(nIndex) < m_panes.size() ? m_panes[size_t(nIndex)].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  if (nIndex < 0 || size_t(nIndex) >= m_panes.size() || m_panes[size_t(nIndex)].nStyle == nStyle) return;
  // XOR leaves the bits that differ. Only a change of SBPS_STRETCH moves pane edges; for other
  // bits it is enough to send the texts again.
  bool layout = (m_panes[size_t(nIndex)].nStyle ^ nStyle) & SBPS_STRETCH;
  m_panes[size_t(nIndex)].nStyle = nStyle;
  UpdateAllPanes(layout, TRUE);
}

CString CStatusBar::GetPaneText(int nIndex) const {
  return nIndex >= 0 && size_t(nIndex) < m_panes.size() ? m_panes[size_t(nIndex)].strText : CString();
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || size_t(nIndex) >= m_panes.size()) return FALSE;
  Pane& p = m_panes[size_t(nIndex)];
  CString text = lpszNewText ? lpszNewText : "";
  if (p.strText == text) return TRUE;
  p.strText = text;
  // With bUpdate false the text is only stored and appears when the panes are next sent. The
  // pane's width does not follow its text.
  if (bUpdate && m_hWnd) {
    UINT type = p.nStyle & (SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW);
    LPCSTR shown = (p.nStyle & SBPS_DISABLED) ? "" : static_cast<LPCSTR>(p.strText);
    ::SendMessageA(m_hWnd, SB_SETTEXT, WPARAM(UINT(nIndex) | type), LPARAM(shown));
  }
  return TRUE;
}

CStatusBarCtrl& CStatusBar::GetStatusBarCtrl() const {
  m_ctrl.m_hWnd = m_hWnd;  // never attached, so it never destroys the window
  return m_ctrl;
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) { return CSize(32767, m_nHeight); }

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CStatusCmdUI state;
  state.bar = this;
  state.m_pOther = this;
  state.m_nIndexMax = UINT(m_panes.size());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = m_panes[state.m_nIndex].nID;
    // Separators are the program's own panes: only indicators are updated (and are not
    // disabled for want of a handler).
    if (state.m_nID != ID_SEPARATOR) state.DoUpdate(pTarget, FALSE);
  }
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      // The control must resize first, since UpdateAllPanes reads the new client width. The texts
      // are sent again despite the FALSE, because setting the parts forces it.
      LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
      UpdateAllPanes(TRUE, FALSE);
      return r;
    }
    case WM_SETTEXT:  // the message pane
      // The window text of the bar is the text of pane 0, so SetWindowText on the bar changes that
      // pane.
      if (m_panes.empty()) return FALSE;
      SetPaneText(0, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      CString text = GetPaneText(0);
      if (wParam == 0) return 0;
      CopyText(reinterpret_cast<LPSTR>(lParam), size_t(wParam), text);
      // Returns the length copied, without the terminator: a text of 7 characters with wParam 5
      // copies 4 and returns 4.
      return std::min<LRESULT>(text.GetLength(), LRESULT(wParam) - 1);
    }
    case WM_GETTEXTLENGTH:
      return GetPaneText(0).GetLength();
    default:
      return CControlBar::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- CDialogBar

CDialogBar::CDialogBar() {
  m_cxLeftBorder = m_cxRightBorder = 6;
}
CDialogBar::~CDialogBar() = default;

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
  return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID) {
  if (!pParentWnd || m_hWnd) return FALSE;
  DWORD style = nStyle;
  // Only m_dwStyle matters afterwards: the window's own styles come from the template, so the
  // stripped local is not used again.
  SetBarStyleFromCreate(style);
  HINSTANCE inst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
  HRSRC res = FindResourceA(inst, lpszTemplateName, RT_DIALOG);
  if (!res) return FALSE;
  auto* t = static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(inst, res)));
  if (!t || !(t->style & WS_CHILD)) return FALSE;  // a bar is a child template
  // The hook ties this object to the window during its creation. It is removed before the result
  // is tested, so a failed creation leaves no hook behind.
  AfxHookWindowCreate(this);
  HWND h = ::CreateDialogIndirectParamA(inst, t, pParentWnd->m_hWnd, &AfxDlgProc, 0);
  AfxUnhookWindowCreate();
  if (!h) return FALSE;
  ::SetWindowLongA(h, GWL_ID, LONG(nID));
  CRect rect;
  GetWindowRect(&rect);
  // The size the template gave the window, now in pixels, is what CalcFixedLayout reports from
  // here on.
  m_sizeDefault = rect.Size();
  m_pDockSite = FrameOf(this);
  if (m_dwStyle & CBRS_TOOLTIPS) {
    // One tool a control; the texts are asked for when shown (TTN_NEEDTEXT).
    if (m_toolTip.Create(this)) {
      for (HWND c = ::GetTopWindow(h); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        // TTF_IDISHWND makes uId a window handle, the case OnNeedToolText turns into a control ID.
        // TTF_SUBCLASS lets the tooltip watch the control's mouse messages itself.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = h;
        ti.uId = UINT_PTR(c);
        ti.lpszText = LPSTR_TEXTCALLBACK;
        ::SendMessageA(m_toolTip.m_hWnd, TTM_ADDTOOL, 0, LPARAM(&ti));
      }
    }
  }
  // Shown last, once size, dock site and tools are in place, and without activating the bar.
  if (nStyle & WS_VISIBLE) ShowWindow(SW_SHOWNOACTIVATE);
  return TRUE;
}

// Stretching changes only the length: a template of 300 by 40 gives 32767 by 40 when horizontal
// and 300 by 32767 when vertical.
CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  if (!bStretch) return m_sizeDefault;
  return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  // Unlike the status bar, this passes the flag on, so a button whose command has no handler can
  // be disabled.
  UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

LRESULT CDialogBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a modal loop there is nothing to end: the keys that would end a dialog do not
  // destroy the bar.
  if (message == WM_COMMAND && lParam == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // An lParam of 0 means the command did not come from a control; a real OK button sends its
    // handle there and takes the usual route below. Without an owner the key is swallowed.
    if (CWnd* owner = GetOwner()) return owner->SendMessage(message, wParam, lParam);
    return 0;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}
