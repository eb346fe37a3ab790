// Classes, creation and destruction order, the tree, text, styles, subclassing, props.
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace usertest {
namespace {

// Runs window calls and checks both what they return and which messages reach the window
// procedures. Most tests make windows with the fixture, clear the shared log just before the step
// under study, and match the log against a table that ends with {0, 0}. RefusingProc, StyleProc
// and SubclassProc stand in for the usual procedure where a message must be refused, altered or
// intercepted. The log's parent window is set while a parent's messages are being matched and set
// back to null afterwards.
const Msg kCreateOverlapped[] = {{WM_GETMINMAXINFO, sent},
                                 {WM_NCCREATE, sent},
                                 {WM_NCCALCSIZE, sent | wparam, 0},
                                 {WM_CREATE, sent},
                                 {WM_SIZE, sent | wparam, SIZE_RESTORED},
                                 {WM_MOVE, sent},
                                 {0, 0}};

// Unlike the overlapped table, this one has no WM_GETMINMAXINFO. The notification packs the event
// in the low word and the child's id in the high word: WM_CREATE is 1 and the id is 7, giving
// 0x00070001, so the 7 must match the id the test passes to Make.
const Msg kCreateChild[] = {{WM_NCCREATE, sent},
                            {WM_NCCALCSIZE, sent | wparam, 0},
                            {WM_CREATE, sent},
                            {WM_SIZE, sent | wparam, SIZE_RESTORED},
                            {WM_MOVE, sent},
                            {WM_PARENTNOTIFY, sent | parent | wparam, MAKEWPARAM(WM_CREATE, 7)},
                            {0, 0}};

// Showing is a separate stage after creation: the parent has already been notified when
// WM_SHOWWINDOW and the position pair arrive.
const Msg kCreateVisibleChild[] = {{WM_NCCREATE, sent},
                                   {WM_NCCALCSIZE, sent | wparam, 0},
                                   {WM_CREATE, sent},
                                   {WM_SIZE, sent | wparam, SIZE_RESTORED},
                                   {WM_MOVE, sent},
                                   {WM_PARENTNOTIFY, sent | parent | wparam, MAKEWPARAM(WM_CREATE, 7)},
                                   {WM_SHOWWINDOW, sent | wparam, 1},
                                   {WM_WINDOWPOSCHANGING, sent},
                                   {WM_WINDOWPOSCHANGED, sent},
                                   {0, 0}};

// The window manager starts with whatever call comes first: here a search of the desktop's
// windows, which must not wait on the lock that starting it takes.
TEST(WindowManagerStart, AFindAsTheFirstCallStartsItAndFindsNothing) {
  // Must stay the first window call of this test, which uses plain TEST so that no fixture runs
  // ahead of it.
  EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), nullptr);
  EXPECT_NE(GetDesktopWindow(), nullptr);
}

TEST_F(UserTest, CreationSendsMessagesInWindowsOrder) {
  HWND top = Make(WS_OVERLAPPEDWINDOW);
  ASSERT_TRUE(top);
  EXPECT_TRUE(Log().Matches(kCreateOverlapped, "overlapped"));

  // The child tables hold entries flagged as the parent's, so the log has to know which window
  // that is before the child exists.
  Log().SetParentWindow(top);
  HWND child = Make(WS_CHILD, top, 7);
  ASSERT_TRUE(child);
  EXPECT_TRUE(Log().Matches(kCreateChild, "child"));

  HWND visible = Make(WS_CHILD | WS_VISIBLE, top, 7);
  ASSERT_TRUE(visible);
  EXPECT_TRUE(Log().Matches(kCreateVisibleChild, "visible child"));
  Log().SetParentWindow(nullptr);
}

// Creation fails when WM_NCCREATE refuses (WM_NCDESTROY follows) or WM_CREATE returns -1
// (the window is destroyed); neither leaves a window behind.
LRESULT CALLBACK RefusingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Recorded before any refusal, so the refused message itself appears in the log.
  RecordMessage(h, m, w, l);
  // The creation parameter carries the number of the message to refuse. Only these two messages
  // bring a CREATESTRUCT in l, so it is read for no other; they get 0, which refuses nothing. With
  // WM_CREATE passed in, WM_NCCREATE goes to the default procedure and WM_CREATE then returns -1.
  UINT refuse = static_cast<UINT>(reinterpret_cast<uintptr_t>(
      m == WM_NCCREATE || m == WM_CREATE ? reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams : nullptr));
  if (m == WM_NCCREATE && refuse == WM_NCCREATE) return FALSE;
  if (m == WM_CREATE && refuse == WM_CREATE) return -1;
  return DefWindowProcA(h, m, w, l);
}

TEST_F(UserTest, CreationFailurePaths) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RefusingProc;
  wc.lpszClassName = "UserTestRefusing";
  RegisterClassA(&wc);
  static const Msg kNcCreateRefused[] = {{WM_NCCREATE, sent}, {WM_NCDESTROY, sent}, {0, 0}};
  // A window refused at WM_CREATE has already passed WM_NCCREATE, so it receives both destruction
  // messages, while the table above expects no WM_DESTROY.
  static const Msg kCreateRefused[] = {{WM_NCCREATE, sent},  {WM_NCCALCSIZE, sent}, {WM_CREATE, sent},
                                       {WM_DESTROY, sent},   {WM_NCDESTROY, sent},  {0, 0}};
  struct Case {
    UINT refuse;
    const Msg* seq;
  } cases[] = {{WM_NCCREATE, kNcCreateRefused}, {WM_CREATE, kCreateRefused}};
  for (const Case& c : cases) {
    Log().Clear();
    HWND h = CreateWindowExA(0, "UserTestRefusing", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             reinterpret_cast<LPVOID>(static_cast<uintptr_t>(c.refuse)));
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(Log().Matches(c.seq, MessageName(c.refuse).c_str()));
  }
  // Cleared so that an error left by the refused creations cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // A child style needs a parent: null fails here, and so does the next call, whose handle value
  // names no window.
  EXPECT_EQ(CreateWindowExA(0, kRecClass, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindowExA(0, kRecClass, "", WS_CHILD, 0, 0, 1, 1, reinterpret_cast<HWND>(0x7777), nullptr, nullptr,
                            nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserTest, DestructionOrderOwnedFirstThenParentBeforeChildrenNcDestroyLast) {
  HWND top = Make(WS_POPUP);
  HWND child = Make(WS_CHILD, top, 1);
  HWND grandchild = Make(WS_CHILD, child, 2);
  HWND owned = Make(WS_POPUP, top);
  // Make was given top for a WS_POPUP window, which makes top its owner and not its parent. The
  // expected order depends on that difference.
  ASSERT_EQ(GetWindow(owned, GW_OWNER), top);
  Log().Clear();
  Log().Ignore(WM_PARENTNOTIFY);
  ASSERT_TRUE(DestroyWindow(top));
  // Four windows are involved, so the handle is compared along with the message; the order between
  // windows is what counts.
  std::vector<std::pair<HWND, UINT>> got;
  for (const Recorded& r : Log().Entries()) got.emplace_back(r.hwnd, r.message);
  // The owned popup is finished completely before top hears anything. WM_DESTROY then runs
  // downwards (top, child, grandchild) and WM_NCDESTROY back upwards, so a parent's last message
  // comes after those of its children.
  std::vector<std::pair<HWND, UINT>> want = {
      {owned, WM_DESTROY},     {owned, WM_NCDESTROY},      {top, WM_DESTROY},        {child, WM_DESTROY},
      {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(got, want);
  for (HWND h : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(UserTest, DestroyingAChildNotifiesTheParentAndUnlinksIt) {
  HWND top = Make(WS_POPUP);
  HWND a = Make(WS_CHILD | WS_VISIBLE, top, 1);
  HWND b = Make(WS_CHILD, top, 2);
  Log().Clear();
  Log().SetParentWindow(top);
  // The parent is told first, with WM_DESTROY (2) in the low word and the id 1 in the high word:
  // 0x00010002. The hide messages follow because this child was made visible.
  static const Msg kDestroyChild[] = {{WM_PARENTNOTIFY, sent | parent | wparam, MAKEWPARAM(WM_DESTROY, 1)},
                                      {WM_SHOWWINDOW, sent | wparam, 0},
                                      {WM_WINDOWPOSCHANGING, sent},
                                      {WM_WINDOWPOSCHANGED, sent},
                                      {WM_DESTROY, sent},
                                      {WM_NCDESTROY, sent},
                                      {0, 0}};
  DestroyWindow(a);
  EXPECT_TRUE(Log().Matches(kDestroyChild, "destroy child"));
  Log().SetParentWindow(nullptr);
  // The destroyed child was made first and so headed the list; its sibling must now be both the
  // first and the last child.
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
}

TEST_F(UserTest, TreeRelationsIdsEnumerationAndLookup) {
  HWND top = Make(WS_OVERLAPPEDWINDOW, nullptr, 0, "Main Frame");
  HWND c1 = Make(WS_CHILD, top, 101, "one");
  HWND c2 = Make(WS_CHILD, top, 102, "two");
  HWND g1 = Make(WS_CHILD, c1, 201, "deep");
  // The window passed here is itself a child, so ownership moves up to its top-level window, as
  // the GetParent check on popup shows.
  HWND popup = Make(WS_POPUP, c1, 0, "popup");

  EXPECT_EQ(GetParent(c1), top);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetParent(popup), top);  // owner of a popup: the top-level window
  EXPECT_EQ(GetAncestor(g1, GA_ROOT), top);
  // The desktop is reported as the parent here, although GetParent gives null for the same window.
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  // GA_ROOTOWNER follows owner links, so it climbs from popup to top. IsChild does not follow
  // them, which is why popup is no child of top below.
  EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), top);
  EXPECT_TRUE(IsChild(top, g1));
  EXPECT_FALSE(IsChild(top, popup));
  // Children in creation order; new top-level windows on top.
  EXPECT_EQ(GetWindow(top, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDLAST), c2);
  EXPECT_EQ(GetTopWindow(nullptr), popup);
  EXPECT_EQ(GetDlgItem(top, 102), c2);
  // Only direct children are searched, and 201 sits one level down, under c1.
  EXPECT_EQ(GetDlgItem(top, 201), nullptr);
  EXPECT_EQ(GetDlgCtrlID(g1), 201);
  // Returns the previous id; the lookup that follows must find the window under the new one.
  EXPECT_EQ(SetWindowLongPtrA(c2, GWLP_ID, 555), 102);
  EXPECT_EQ(GetDlgItem(top, 555), c2);

  // The callbacks receive this vector's address through the LPARAM and return TRUE to keep the
  // enumeration going.
  std::vector<HWND> seen;
  EnumChildWindows(
      top, [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
      reinterpret_cast<LPARAM>(&seen));
  // Depth first: c1, then its child g1, then c2. The popup is owned, not a child, so it is
  // missing.
  EXPECT_EQ(seen, (std::vector<HWND>{c1, g1, c2}));
  seen.clear();
  EnumThreadWindows(
      GetCurrentThreadId(), [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
      reinterpret_cast<LPARAM>(&seen));
  // Only top-level windows appear, topmost first, so the newer popup precedes top.
  EXPECT_EQ(seen, (std::vector<HWND>{popup, top}));

  // Titles match without regard to case: the window was created as "Main Frame".
  EXPECT_EQ(FindWindowA(kRecClass, "main frame"), top);
  EXPECT_EQ(FindWindowA(nullptr, "popup"), popup);
  EXPECT_EQ(FindWindowA(kRecClass, "one"), nullptr);  // children are not top-level
  EXPECT_EQ(FindWindowExA(top, nullptr, kRecClass, nullptr), c1);
  // The search resumes after c1, so the same class name now yields c2.
  EXPECT_EQ(FindWindowExA(top, c1, kRecClass, nullptr), c2);
  EXPECT_EQ(FindWindowExA(top, nullptr, nullptr, "TWO"), c2);

  char name[64];
  EXPECT_EQ(GetClassNameA(c1, name, sizeof name), static_cast<int>(std::strlen(kRecClass)));
  EXPECT_STREQ(name, kRecClass);
  EXPECT_EQ(GetWindowThreadProcessId(g1, nullptr), GetCurrentThreadId());

  // SetParent returns the former parent.
  EXPECT_EQ(SetParent(g1, c2), c1);
  EXPECT_EQ(GetParent(g1), c2);
  // g1 was the only child of c1, so nothing is visited, and the call is still expected to return
  // TRUE.
  EXPECT_EQ(EnumChildWindows(c1, [](HWND, LPARAM) { return TRUE; }, 0), TRUE);
  EXPECT_EQ(GetWindow(c1, GW_CHILD), nullptr);
}

TEST_F(UserTest, ClassesRegisterOnceAndKeepTheirWindows) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "UserTestClass";
  wc.cbClsExtra = 8;
  wc.style = CS_DBLCLKS;
  ATOM atom = RegisterClassExA(&wc);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClassExA(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  // Class names are looked up without regard to case.
  EXPECT_TRUE(GetClassInfoExA(nullptr, "usertestclass", &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_EQ(info.lpfnWndProc, DefWindowProcA);
  // The atom from registration serves in place of the class name.
  HWND h = CreateWindowExA(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(GetClassLongA(h, GCW_ATOM), atom);
  // A class cannot go while one of its windows exists; the same call succeeds once h is destroyed.
  EXPECT_FALSE(UnregisterClassA("UserTestClass", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassA("UserTestClass", nullptr));
  EXPECT_FALSE(GetClassInfoExA(nullptr, "UserTestClass", &info));
}

TEST_F(UserTest, TextGoesThroughWmSetTextAndWmGetText) {
  HWND h = Make(WS_POPUP, nullptr, 0, "initial");
  Log().Clear();
  // Room for seven characters and the terminator: "initial" just fits, while the 13 characters of
  // the later text are cut to "a longe".
  char buf[8];
  EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "initial");
  EXPECT_TRUE(SetWindowTextA(h, "a longer text"));
  EXPECT_EQ(GetWindowTextLengthA(h), 13);
  EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 7);  // truncated, terminated
  EXPECT_STREQ(buf, "a longe");
  // One entry for each of the four calls above, in order; the 8 is the buffer size, terminator
  // included.
  static const Msg kText[] = {{WM_GETTEXT, sent | wparam, 8},  {WM_SETTEXT, sent},
                              {WM_GETTEXTLENGTH, sent},        {WM_GETTEXT, sent | wparam, 8},
                              {0, 0}};
  EXPECT_TRUE(Log().Matches(kText, "text"));
  // Made after the match, so only its result is checked, not the messages it may send.
  EXPECT_EQ(InternalGetWindowText(h, buf, sizeof buf), 7);
}

// WM_STYLECHANGING may change the style being set; WM_STYLECHANGED reports what was set.
LRESULT CALLBACK StyleProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  RecordMessage(h, m, w, l);
  // Only the ordinary style is altered, so the extended style set later is stored exactly as
  // given.
  if (m == WM_STYLECHANGING && w == static_cast<WPARAM>(GWL_STYLE))
    reinterpret_cast<STYLESTRUCT*>(l)->styleNew |= WS_DISABLED;
  if (m == WM_STYLECHANGED) {
    auto* ss = reinterpret_cast<STYLESTRUCT*>(l);
    // Keeps the reported style on the window for the test to read. Both kinds of style change
    // write this property, so the test reads it before it sets the extended style.
    SetPropA(h, "new", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(ss->styleNew)));
  }
  return DefWindowProcA(h, m, w, l);
}

TEST_F(UserTest, StyleChangesAreAnnouncedAndCanBeAdjusted) {
  HWND h = Make(WS_POPUP);
  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StyleProc));
  Log().Clear();
  LONG old = SetWindowLongA(h, GWL_STYLE, WS_POPUP | WS_BORDER);
  EXPECT_EQ(static_cast<DWORD>(old), static_cast<DWORD>(WS_POPUP));
  // 0x80000000, 0x00800000 and the added 0x08000000 combine to 0x88800000. The casts to DWORD
  // avoid comparing a negative LONG.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_DISABLED));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropA(h, "new")), static_cast<uintptr_t>(WS_POPUP | WS_BORDER | WS_DISABLED));
  SetWindowLongA(h, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
  static const Msg kStyles[] = {{WM_STYLECHANGING, sent | wparam, static_cast<WPARAM>(GWL_STYLE)},
                                {WM_STYLECHANGED, sent | wparam, static_cast<WPARAM>(GWL_STYLE)},
                                {WM_STYLECHANGING, sent | wparam, static_cast<WPARAM>(GWL_EXSTYLE)},
                                {WM_STYLECHANGED, sent | wparam, static_cast<WPARAM>(GWL_EXSTYLE)},
                                {0, 0}};
  EXPECT_TRUE(Log().Matches(kStyles, "styles"));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE)), static_cast<DWORD>(WS_EX_TOOLWINDOW));
}

// The procedure that was replaced. SubclassProc calls it for nearly everything, so it must be set
// before the window's next message.
WNDPROC g_super = nullptr;
LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETTEXT) {
    RecordMessage(h, WM_USER + 1, 0, 0);  // marks the subclass seeing it first
    // Swaps the text on its way down, so the original procedure stores "subclassed" whatever the
    // caller passed.
    return CallWindowProcA(g_super, h, m, w, reinterpret_cast<LPARAM>("subclassed"));
  }
  if (m == WM_USER + 2) return 42;  // handled without the original procedure
  return CallWindowProcA(g_super, h, m, w, l);
}

TEST_F(UserTest, SubclassingChainsThroughCallWindowProc) {
  HWND h = Make(WS_POPUP);
  g_super = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  EXPECT_EQ(g_super, RecordingProc);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWLP_WNDPROC)), SubclassProc);
  Log().Clear();
  SetWindowTextA(h, "plain");
  EXPECT_EQ(SendMessageA(h, WM_USER + 2, 0, 0), 42);
  SendMessageA(h, WM_USER + 3, 0, 0);
  // WM_USER + 2 is absent because the subclass answers it without recording it or passing it on.
  static const Msg kChain[] = {{WM_USER + 1, sent}, {WM_SETTEXT, sent}, {WM_USER + 3, sent}, {0, 0}};
  EXPECT_TRUE(Log().Matches(kChain, "subclass"));
  char buf[32];
  GetWindowTextA(h, buf, sizeof buf);
  EXPECT_STREQ(buf, "subclassed");
  // Restoring the original procedure ends the subclass.
  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_super));
  // Now the message reaches the original procedure, which gives 0 in place of 42.
  EXPECT_EQ(SendMessageA(h, WM_USER + 2, 0, 0), 0);
}

TEST_F(UserTest, WindowLongsExtraBytesAndProps) {
  HWND h = Make(WS_POPUP);
  EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 1234);
  // Offset 8 plus 8 bytes ends exactly at the 16 extra bytes, the last place a pointer-sized value
  // fits. The LONG written at offset 0 does not overlap it.
  EXPECT_EQ(SetWindowLongPtrA(h, 8, 0x1122334455667788LL), 0);
  EXPECT_EQ(GetWindowLongPtrA(h, 8), 0x1122334455667788LL);
  EXPECT_EQ(SetWindowLongA(h, 0, -5), 0);
  EXPECT_EQ(GetWindowLongA(h, 0), -5);
  // Zero is also a valid stored value, so only the error code tells a bad offset apart, and it
  // must start clear.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrA(h, 12), 0);  // 12 + 8 > 16 extra bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

  EXPECT_TRUE(SetPropA(h, "Key", reinterpret_cast<HANDLE>(1)));
  EXPECT_TRUE(SetPropA(h, MAKEINTATOM(77), reinterpret_cast<HANDLE>(2)));
  // Property names ignore case, and an integer atom works as a name of its own.
  EXPECT_EQ(GetPropA(h, "KEY"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropA(h, MAKEINTATOM(77)), reinterpret_cast<HANDLE>(2));
  EXPECT_EQ(RemovePropA(h, "key"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropA(h, "Key"), nullptr);
  DestroyWindow(h);
  EXPECT_EQ(GetPropA(h, MAKEINTATOM(77)), nullptr);
  // A freed handle stays invalid after its slot is reused.
  HWND again = Make(WS_POPUP);
  EXPECT_NE(again, h);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserTest, DefWindowProcCloseAndSysCommandDestroy) {
  HWND h = Make(WS_OVERLAPPEDWINDOW);
  Log().Clear();
  SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Only the first message is sent by the test. The rest carry the defwinproc flag, as default
  // handling turns SC_CLOSE into WM_CLOSE and that into destruction.
  static const Msg kClose[] = {{WM_SYSCOMMAND, sent | wparam, SC_CLOSE},
                               {WM_CLOSE, sent | defwinproc},
                               {WM_DESTROY, sent | defwinproc},
                               {WM_NCDESTROY, sent | defwinproc},
                               {0, 0}};
  EXPECT_TRUE(Log().Matches(kClose, "close"));
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(UserTest, DefWindowProcStoresIconsAndFontsAndForwardsContextMenus) {
  HWND top = Make(WS_POPUP);
  HWND child = Make(WS_CHILD, top, 3);
  // An arbitrary value: the test checks only that the handle comes back unchanged.
  HICON icon = reinterpret_cast<HICON>(0x1234);
  EXPECT_EQ(SendMessageA(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageA(top, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
  // Big and small icons are kept apart, so setting one leaves the other empty.
  EXPECT_EQ(SendMessageA(top, WM_GETICON, ICON_SMALL, 0), 0);
  HFONT font = reinterpret_cast<HFONT>(0x4321);
  SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  EXPECT_EQ(SendMessageA(child, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  Log().Clear();
  Log().SetParentWindow(top);
  SendMessageA(child, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(child), MAKELPARAM(5, 6));
  // The child sees the message first; its default handling passes it to the parent with wparam
  // still naming the child that was clicked.
  static const Msg kContext[] = {{WM_CONTEXTMENU, sent | lparam, 0, MAKELPARAM(5, 6)},
                                 {WM_CONTEXTMENU, sent | parent | defwinproc | wparam,
                                  reinterpret_cast<WPARAM>(child)},
                                 {0, 0}};
  EXPECT_TRUE(Log().Matches(kContext, "context menu"));
  Log().SetParentWindow(nullptr);
}

}  // namespace
}  // namespace usertest
