// The frame's templates in every plug-in: the "Loading MDD..." dialog.
#include <windows.h>

#include "tarbus/frame_ids.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Supplies the template of a small notice window and lists it under IDD_LOADING_MDD. It has no
// buttons, so the code that opens it must also close it. The doubled ampersand displays as one,
// since a single one would mark a mnemonic.
const user::DialogItem kLoadingItems[] = {
    LText("Loading && installing the MDD... \nThis can take up to 30 seconds.", IDC_LOADING_TEXT, {14, 12, 160, 20}),
};
const user::DialogTemplate kLoading = {
    .style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 188, 44},
    .caption = "Loading MDD...",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kLoadingItems,
};

const user::DialogEntry kDialogs[] = {{IDD_LOADING_MDD, &kLoading}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
