// The template, strings and picture of a_v44.
#include <afxwin.h>

#include "user/resource.h"
#include "v44_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v44;

// Lays out the plug-in's window and text in code: the control items go into one template, and the
// template, the strings and the bitmap are gathered in kResources, which KRT_RESOURCES takes.
// CMainDialog finds its controls by the ids used here.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr DWORD kStaticBitmap = 0x0000000Eu;  // SS_BITMAP

// The empty texts are filled in by CMainDialog::OnInitDialog, so these items need ids; labels that
// no code addresses take -1. Exit carries IDOK, which leads its click to OnOK and so to
// DestroyWindow.
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_V44_PICTURE, -1, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MODEL, {76, 7, 150, 24}),
    LText("", IDC_DESCRIPTION, {76, 34, 150, 16}),
    LText("FPGA Version:", -1, {76, 56, 64, 8}),
    LText("", IDC_FPGA_VERSION, {144, 56, 40, 8}),
    LText("Firmware Version:", -1, {76, 68, 64, 8}),
    LText("", IDC_FIRMWARE_VERSION, {144, 68, 40, 8}),
    PushButton("&Download Configuration File", IDC_DOWNLOAD, {7, 106, 104, 14}),
    PushButton("&Reset Master", IDC_RESET_MASTER, {115, 106, 60, 14}),
    DefPushButton("E&xit", IDOK, {190, 106, 45, 14}),
};
const user::DialogTemplate kMain = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 242, 127}, .caption = "V-44", .font = kFont, .items = kMainItems};

const user::StringEntry kStrings[] = {
    {IDS_DESCRIPTION, "PROFIBUS DP Master"},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V44.DLL)"},
};

const user::DialogEntry kDialogs[] = {{IDD_V44_MAIN, &kMain}};
const user::DataEntry kBitmaps[] = {{IDB_V44_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
