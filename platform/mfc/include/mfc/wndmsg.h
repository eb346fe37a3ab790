// The ON_WM_ entries of message maps, each with the handler signature of the class
// library; and the reflected forms a control uses for what its parent gives it back.
#pragma once

#include "mfc/dc.h"
#include "mfc/wnd.h"

namespace mfc::detail {

// Turns raw window messages into typed handler calls. Each ON_WM_ macro adds a message map entry
// whose function is a thunk instantiated for one handler of ThisClass. When the entry is called,
// the thunk unpacks wParam and lParam into the handler's parameters, calls it through Invoke and,
// where the message has an answer, stores it in c.result. Thunks made by KRT_MFC_THUNK then return
// TRUE for handled; the reflected colour thunk returns FALSE when it got no brush. Message points
// pass through this function, which keeps the sign of each half: 0xFFF60014 becomes (20, -10), as
// happens on monitors left of or above the primary one.
inline CPoint PointOf(LPARAM lParam) { return CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))); }
// Finds the object for a handle and casts it to the type the handler declares for parameter I,
// such as CScrollBar*. The cast is not checked at run time, and that class must be fully defined
// where the map is compiled. The object may be a temporary one, so a handler must not keep the
// pointer.
template <auto F, size_t I>
ArgOf<F, I> WndArg(HWND hWnd) {
  return static_cast<ArgOf<F, I>>(CWnd::FromHandle(hWnd));
}
// The same for a device context that arrives as a handle in wParam.
template <auto F, size_t I>
ArgOf<F, I> DcArg(WPARAM hdc) {
  return static_cast<ArgOf<F, I>>(CDC::FromHandle(reinterpret_cast<HDC>(hdc)));
}

// Defines a thunk template around one statement. The body is variadic because the commas in its
// argument lists would otherwise split it into several macro arguments. Returning TRUE is fixed,
// so a handler that wants default processing has to call the base class handler or Default itself.
#define KRT_MFC_THUNK(name, ...)                    \
  template <auto F>                                 \
  BOOL name(CCmdTarget* t, AFX_MSGCALL& c) {        \
    __VA_ARGS__;                                    \
    return TRUE;                                    \
  }
// For handlers without an answer: c.result is left untouched. It relies on the names F and t
// inside the thunk.
#define KRT_MFC_CALL(...) Invoke<F>(t, __VA_ARGS__)

// The casts in this group decide what handlers see. Sizes and positions go through short, so a low
// word of 0xFFF6 arrives as -10. The scroll position is sign-extended and then made unsigned:
// 0xFFFF arrives as 0xFFFFFFFF, which a handler gets back as -1 by casting to int. The window
// handle is in wParam for focus, cursor and context menu messages but in lParam for activation,
// capture, scroll and colour messages, so a thunk fits only messages that pack their parameters
// the same way.
KRT_MFC_THUNK(OnCreateT, c.result = Invoke<F>(t, reinterpret_cast<LPCREATESTRUCT>(c.lParam)))
KRT_MFC_THUNK(OnNcCreateT, c.result = Invoke<F>(t, reinterpret_cast<LPCREATESTRUCT>(c.lParam)))
KRT_MFC_THUNK(OnTimerT, KRT_MFC_CALL(static_cast<UINT_PTR>(c.wParam)))
KRT_MFC_THUNK(OnSizeT, KRT_MFC_CALL(UINT(c.wParam), int(short(LOWORD(c.lParam))), int(short(HIWORD(c.lParam)))))
KRT_MFC_THUNK(OnMoveT, KRT_MFC_CALL(int(short(LOWORD(c.lParam))), int(short(HIWORD(c.lParam)))))
KRT_MFC_THUNK(OnShowWindowT, KRT_MFC_CALL(BOOL(c.wParam), UINT(c.lParam)))
KRT_MFC_THUNK(OnEnableT, KRT_MFC_CALL(BOOL(c.wParam)))
KRT_MFC_THUNK(OnFocusT, KRT_MFC_CALL(WndArg<F, 0>(reinterpret_cast<HWND>(c.wParam))))
KRT_MFC_THUNK(OnActivateT, KRT_MFC_CALL(UINT(LOWORD(c.wParam)), WndArg<F, 1>(reinterpret_cast<HWND>(c.lParam)),
                                        BOOL(HIWORD(c.wParam))))
KRT_MFC_THUNK(OnMouseActivateT, c.result = Invoke<F>(t, WndArg<F, 0>(reinterpret_cast<HWND>(c.wParam)),
                                                   UINT(LOWORD(c.lParam)), UINT(HIWORD(c.lParam))))
KRT_MFC_THUNK(OnKeyT, KRT_MFC_CALL(UINT(c.wParam), UINT(LOWORD(c.lParam)), UINT(HIWORD(c.lParam))))
KRT_MFC_THUNK(OnSysCommandT, KRT_MFC_CALL(UINT(c.wParam), c.lParam))
KRT_MFC_THUNK(OnMouseT, KRT_MFC_CALL(UINT(c.wParam), PointOf(c.lParam)))
KRT_MFC_THUNK(OnMouseWheelT, c.result = Invoke<F>(t, UINT(LOWORD(c.wParam)), short(HIWORD(c.wParam)),
                                                PointOf(c.lParam)))
KRT_MFC_THUNK(OnCaptureChangedT, KRT_MFC_CALL(WndArg<F, 0>(reinterpret_cast<HWND>(c.lParam))))
KRT_MFC_THUNK(OnContextMenuT, KRT_MFC_CALL(WndArg<F, 0>(reinterpret_cast<HWND>(c.wParam)), PointOf(c.lParam)))
KRT_MFC_THUNK(OnSetCursorT, c.result = Invoke<F>(t, WndArg<F, 0>(reinterpret_cast<HWND>(c.wParam)),
                                               UINT(LOWORD(c.lParam)), UINT(HIWORD(c.lParam))))
KRT_MFC_THUNK(OnResultT, c.result = static_cast<LRESULT>(Invoke<F>(t)))
KRT_MFC_THUNK(OnPtrT, KRT_MFC_CALL(reinterpret_cast<ArgOf<F, 0>>(c.lParam)))
KRT_MFC_THUNK(OnNcHitTestT, c.result = static_cast<LRESULT>(Invoke<F>(t, PointOf(c.lParam))))
KRT_MFC_THUNK(OnScrollT, KRT_MFC_CALL(UINT(LOWORD(c.wParam)), UINT(short(HIWORD(c.wParam))),
                                      WndArg<F, 2>(reinterpret_cast<HWND>(c.lParam))))
KRT_MFC_THUNK(OnCtlColorT, c.result = reinterpret_cast<LRESULT>(Invoke<F>(
                               t, DcArg<F, 0>(c.wParam), WndArg<F, 1>(reinterpret_cast<HWND>(c.lParam)), c.nCode)))
KRT_MFC_THUNK(OnEraseBkgndT, c.result = Invoke<F>(t, DcArg<F, 0>(c.wParam)))
KRT_MFC_THUNK(OnItemT, KRT_MFC_CALL(int(c.wParam), reinterpret_cast<ArgOf<F, 1>>(c.lParam)))
KRT_MFC_THUNK(OnCompareItemT, c.result = Invoke<F>(t, int(c.wParam), reinterpret_cast<ArgOf<F, 1>>(c.lParam)))
KRT_MFC_THUNK(OnToItemT, c.result = Invoke<F>(t, UINT(LOWORD(c.wParam)),
                                            WndArg<F, 1>(reinterpret_cast<HWND>(c.lParam)), UINT(HIWORD(c.wParam))))
KRT_MFC_THUNK(OnParentNotifyT, KRT_MFC_CALL(UINT(LOWORD(c.wParam)), c.lParam))

// Reflected to the control.
template <auto F>
BOOL CtlColorReflectT(CCmdTarget* t, AFX_MSGCALL& c) {
  // The control is the handler's own object, so only the device context and the colour kind are
  // passed, without a window.
  HBRUSH brush = Invoke<F>(t, DcArg<F, 0>(c.wParam), c.nCode);
  c.result = reinterpret_cast<LRESULT>(brush);
  // Without a brush the message counts as not handled, so the search for a colour can go on.
  return brush != nullptr;
}
// Reflected handlers take fewer parameters than the parent's: the control's ID or window would
// only name the object itself. The structure pointer is therefore parameter 0 here, but parameter
// 1 in OnItemT.
KRT_MFC_THUNK(ReflectPtrT, KRT_MFC_CALL(reinterpret_cast<ArgOf<F, 0>>(c.lParam)))
KRT_MFC_THUNK(ReflectCompareT, c.result = Invoke<F>(t, reinterpret_cast<ArgOf<F, 0>>(c.lParam)))
KRT_MFC_THUNK(ReflectToItemT, c.result = Invoke<F>(t, UINT(LOWORD(c.wParam)), UINT(HIWORD(c.wParam))))
KRT_MFC_THUNK(ReflectScrollT, KRT_MFC_CALL(UINT(LOWORD(c.wParam)), UINT(short(HIWORD(c.wParam)))))
KRT_MFC_THUNK(ReflectParentNotifyT, KRT_MFC_CALL(UINT(LOWORD(c.wParam)), c.lParam))

#undef KRT_MFC_CALL
#undef KRT_MFC_THUNK

}  // namespace mfc::detail

// ThisClass has to be in scope, as it is inside a message map. The handler is a template argument,
// so one whose parameters do not fit the thunk fails at compile time rather than when the message
// arrives.
#define AFX_WM_ENTRY(msg, thunk, fn) \
  AFX_MSG_ENTRY(msg, 0, 0, 0, AfxSig_msg, (&::mfc::detail::thunk<&ThisClass::fn>))

// The handler's int becomes the message result; -1 makes window creation fail.
#define ON_WM_CREATE() AFX_WM_ENTRY(WM_CREATE, OnCreateT, OnCreate)
// A result of FALSE stops the creation of the window.
#define ON_WM_NCCREATE() AFX_WM_ENTRY(WM_NCCREATE, OnNcCreateT, OnNcCreate)
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, Void, OnDestroy)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, Void, OnNcDestroy)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, Void, OnClose)
// The handler must validate the update region, usually through BeginPaint, or WM_PAINT keeps
// coming.
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, Void, OnPaint)
#define ON_WM_NCPAINT() AFX_WM_ENTRY(WM_NCPAINT, Void, OnNcPaint)
// Only the timer's ID is passed on; the callback address in lParam is dropped.
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, OnTimerT, OnTimer)
#define ON_WM_SIZE() AFX_WM_ENTRY(WM_SIZE, OnSizeT, OnSize)
#define ON_WM_MOVE() AFX_WM_ENTRY(WM_MOVE, OnMoveT, OnMove)
#define ON_WM_SHOWWINDOW() AFX_WM_ENTRY(WM_SHOWWINDOW, OnShowWindowT, OnShowWindow)
#define ON_WM_ENABLE() AFX_WM_ENTRY(WM_ENABLE, OnEnableT, OnEnable)
// The window passed is the one that loses the focus.
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(WM_SETFOCUS, OnFocusT, OnSetFocus)
// Shares the thunk of WM_SETFOCUS, but here the window is the one that gains the focus.
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(WM_KILLFOCUS, OnFocusT, OnKillFocus)
#define ON_WM_ACTIVATE() AFX_WM_ENTRY(WM_ACTIVATE, OnActivateT, OnActivate)
#define ON_WM_MOUSEACTIVATE() AFX_WM_ENTRY(WM_MOUSEACTIVATE, OnMouseActivateT, OnMouseActivate)
// The six key and character entries share one thunk: the code from wParam, then the repeat count
// and the flags from the low and high words of lParam.
#define ON_WM_KEYDOWN() AFX_WM_ENTRY(WM_KEYDOWN, OnKeyT, OnKeyDown)
#define ON_WM_KEYUP() AFX_WM_ENTRY(WM_KEYUP, OnKeyT, OnKeyUp)
#define ON_WM_CHAR() AFX_WM_ENTRY(WM_CHAR, OnKeyT, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_WM_ENTRY(WM_SYSKEYDOWN, OnKeyT, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_WM_ENTRY(WM_SYSKEYUP, OnKeyT, OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_WM_ENTRY(WM_SYSCHAR, OnKeyT, OnSysChar)
// nID is the whole wParam. The system uses its low four bits itself, so handlers compare nID &
// 0xFFF0 with the SC_ values.
#define ON_WM_SYSCOMMAND() AFX_WM_ENTRY(WM_SYSCOMMAND, OnSysCommandT, OnSysCommand)
// The button and move entries pass client coordinates, unlike the wheel, context menu and hit test
// entries, whose points are in screen coordinates.
#define ON_WM_LBUTTONDOWN() AFX_WM_ENTRY(WM_LBUTTONDOWN, OnMouseT, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM_ENTRY(WM_LBUTTONUP, OnMouseT, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM_ENTRY(WM_LBUTTONDBLCLK, OnMouseT, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM_ENTRY(WM_RBUTTONDOWN, OnMouseT, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM_ENTRY(WM_RBUTTONUP, OnMouseT, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_WM_ENTRY(WM_RBUTTONDBLCLK, OnMouseT, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WM_ENTRY(WM_MBUTTONDOWN, OnMouseT, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WM_ENTRY(WM_MBUTTONUP, OnMouseT, OnMButtonUp)
#define ON_WM_MOUSEMOVE() AFX_WM_ENTRY(WM_MOUSEMOVE, OnMouseT, OnMouseMove)
// The high word of wParam is a signed distance, negative when the wheel turns toward the user.
#define ON_WM_MOUSEWHEEL() AFX_WM_ENTRY(WM_MOUSEWHEEL, OnMouseWheelT, OnMouseWheel)
#define ON_WM_CAPTURECHANGED() AFX_WM_ENTRY(WM_CAPTURECHANGED, OnCaptureChangedT, OnCaptureChanged)
// A menu asked for from the keyboard has lParam -1, which arrives as the point (-1, -1).
#define ON_WM_CONTEXTMENU() AFX_WM_ENTRY(WM_CONTEXTMENU, OnContextMenuT, OnContextMenu)
#define ON_WM_SETCURSOR() AFX_WM_ENTRY(WM_SETCURSOR, OnSetCursorT, OnSetCursor)
#define ON_WM_GETDLGCODE() AFX_WM_ENTRY(WM_GETDLGCODE, OnResultT, OnGetDlgCode)
// The handler changes the structure in place through the pointer, so no result is stored.
#define ON_WM_GETMINMAXINFO() AFX_WM_ENTRY(WM_GETMINMAXINFO, OnPtrT, OnGetMinMaxInfo)
#define ON_WM_WINDOWPOSCHANGING() AFX_WM_ENTRY(WM_WINDOWPOSCHANGING, OnPtrT, OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() AFX_WM_ENTRY(WM_WINDOWPOSCHANGED, OnPtrT, OnWindowPosChanged)
#define ON_WM_NCHITTEST() AFX_WM_ENTRY(WM_NCHITTEST, OnNcHitTestT, OnNcHitTest)
#define ON_WM_CANCELMODE() AFX_WM_ENTRY(WM_CANCELMODE, Void, OnCancelMode)
// The position has only 16 bits; for longer ranges a handler should ask GetScrollInfo for the
// tracking position.
#define ON_WM_HSCROLL() AFX_WM_ENTRY(WM_HSCROLL, OnScrollT, OnHScroll)
#define ON_WM_VSCROLL() AFX_WM_ENTRY(WM_VSCROLL, OnScrollT, OnVScroll)
// Every WM_CTLCOLOR* message reaches this entry, with the CTLCOLOR_ kind as nCtlColor.
#define ON_WM_CTLCOLOR() AFX_WM_ENTRY(WM_CTLCOLOR, OnCtlColorT, OnCtlColor)
// A nonzero result says that the background has been erased.
#define ON_WM_ERASEBKGND() AFX_WM_ENTRY(WM_ERASEBKGND, OnEraseBkgndT, OnEraseBkgnd)
#define ON_WM_DRAWITEM() AFX_WM_ENTRY(WM_DRAWITEM, OnItemT, OnDrawItem)
#define ON_WM_MEASUREITEM() AFX_WM_ENTRY(WM_MEASUREITEM, OnItemT, OnMeasureItem)
#define ON_WM_DELETEITEM() AFX_WM_ENTRY(WM_DELETEITEM, OnItemT, OnDeleteItem)
#define ON_WM_COMPAREITEM() AFX_WM_ENTRY(WM_COMPAREITEM, OnCompareItemT, OnCompareItem)
// The key is in the low word and the list index in the high word of wParam; the list box itself
// comes from lParam.
#define ON_WM_VKEYTOITEM() AFX_WM_ENTRY(WM_VKEYTOITEM, OnToItemT, OnVKeyToItem)
#define ON_WM_CHARTOITEM() AFX_WM_ENTRY(WM_CHARTOITEM, OnToItemT, OnCharToItem)
// Only the event in the low word is passed; the child's ID in the high word is not.
#define ON_WM_PARENTNOTIFY() AFX_WM_ENTRY(WM_PARENTNOTIFY, OnParentNotifyT, OnParentNotify)

// Reflected: HBRUSH CtlColor(CDC*, UINT) (NULL: the parent decides), void DrawItem(LPDRAWITEMSTRUCT),
// int VKeyToItem(UINT nKey, UINT nIndex), void HScroll(UINT nSBCode, UINT nPos) ...
#define AFX_REFLECT_ENTRY(msg, thunk, fn) \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + msg, 0, 0, 0, AfxSig_reflect, (&::mfc::detail::thunk<&ThisClass::fn>))
// WM_REFLECT_BASE keeps these entries apart from the ordinary ones, so one class can handle a
// message both as parent and as control. The system does not free the returned brush, so the
// control has to keep and delete it.
#define ON_WM_CTLCOLOR_REFLECT() AFX_REFLECT_ENTRY(WM_CTLCOLOR, CtlColorReflectT, CtlColor)
#define ON_WM_DRAWITEM_REFLECT() AFX_REFLECT_ENTRY(WM_DRAWITEM, ReflectPtrT, DrawItem)
#define ON_WM_MEASUREITEM_REFLECT() AFX_REFLECT_ENTRY(WM_MEASUREITEM, ReflectPtrT, MeasureItem)
#define ON_WM_DELETEITEM_REFLECT() AFX_REFLECT_ENTRY(WM_DELETEITEM, ReflectPtrT, DeleteItem)
// The handler's ordering value goes back as the message result, unlike the draw, measure and
// delete entries, which store none.
#define ON_WM_COMPAREITEM_REFLECT() AFX_REFLECT_ENTRY(WM_COMPAREITEM, ReflectCompareT, CompareItem)
#define ON_WM_VKEYTOITEM_REFLECT() AFX_REFLECT_ENTRY(WM_VKEYTOITEM, ReflectToItemT, VKeyToItem)
#define ON_WM_CHARTOITEM_REFLECT() AFX_REFLECT_ENTRY(WM_CHARTOITEM, ReflectToItemT, CharToItem)
// Takes code and position only; the position is sign-extended as in the parent's version.
#define ON_WM_HSCROLL_REFLECT() AFX_REFLECT_ENTRY(WM_HSCROLL, ReflectScrollT, HScroll)
#define ON_WM_VSCROLL_REFLECT() AFX_REFLECT_ENTRY(WM_VSCROLL, ReflectScrollT, VScroll)
#define ON_WM_PARENTNOTIFY_REFLECT() AFX_REFLECT_ENTRY(WM_PARENTNOTIFY, ReflectParentNotifyT, ParentNotify)
