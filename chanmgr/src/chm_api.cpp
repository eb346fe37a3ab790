// QVXCHM's exports: each works on the library's one configuration under the library's
// module state.
#include "chm_api.h"

#include <afxwin.h>

#include <cstring>

#include "chf_file.h"
#include "chm_app.h"
#include "chm_channel.h"
#include "chm_paths.h"
#include "htmlhelp.h"
#include "qvxw32.h"
#include "win32/module.h"

namespace {

// A user program that links the library does not start the platform, so the first call
// runs the process's start hooks (the library's own start among them); later calls find
// them run.
struct StartedState {
  // Runs inside each export before anything else, because the module state and the application
  // object are used right after it.
  StartedState() { w32::RunStartHooks(); }
};

// Declares two locals, so it stands once, as the first statement of an export. The hooks run
// first, then the module state is switched; it switches back when the function returns, whichever
// return is taken.
#define CHM_ENTER()          \
  StartedState startedState; \
  AFX_MANAGE_STATE(AfxGetStaticModuleState())

// The caller's buffer must have room for CHM_TEXT_SIZE characters even when the text is short,
// since strncpy fills the rest with zeros. Longer text is cut to CHM_TEXT_SIZE - 1 characters, and
// a null buffer is skipped.
void CopyOut(char* buffer, LPCSTR text) {
  if (!buffer) return;
  std::strncpy(buffer, text, CHM_TEXT_SIZE - 1);
  buffer[CHM_TEXT_SIZE - 1] = 0;
}

// A null name counts as an unknown one, so callers need to test only for a negative index.
int ChannelIndex(LPCSTR name) { return name ? ChmApp().FindChannelByName(name) : -1; }

// The pointer goes straight into the channel array, so it is for use within the current call and
// must not be kept across a change of the array.
CHM_CHANNEL_INFO* FindChannel(LPCSTR name) {
  const int index = ChannelIndex(name);
  return index < 0 ? nullptr : &ChmApp().m_channels.ElementAt(index);
}

// A help file "X.chm" stands for the pages of its folder; it is there when X.htm is.
BOOL HelpFileExists(const CString& file) {
  // The extension is cut only when its dot comes after the last backslash: "C:\a.b\chm" has its
  // last dot at 4 and its last backslash at 6, so it stays whole and "C:\a.b\chm.htm" is looked
  // for.
  CString page = file;
  const int dot = page.ReverseFind('.');
  if (dot > page.ReverseFind('\\')) page = page.Left(dot);
  return ChmFileExists(page + ".htm");
}

}  // namespace

// The error callback is registered before the file is read. A failure of the read is passed on
// unchanged; the registry test below applies only to a file that was read well.
CHM_API int CHM_CALL chm_init_config(const char* path) {
  CHM_ENTER();
  qv8_set_error_handling(&ChmErrorCallback);
  const CString entered = ChmEnteredPath(path);
  const int result = ChmReadConfig(ChmApp(), entered);
  // Without ChanAid1 no channel of the file gets its parameter set: the configuration is
  // there to be looked at and saved, but no channel of it can be opened.
  if (result == CHM_OK && !entered.IsEmpty() && !ChmApp().HasTypeRegistry()) return CHM_CONFIG_ERROR;
  return result;
}

CHM_API int CHM_CALL chm_save_config(const char* path) {
  CHM_ENTER();
  return ChmWriteConfig(ChmApp(), ChmEnteredPath(path));
}

CHM_API int CHM_CALL chm_get_config_name(char* buffer) {
  CHM_ENTER();
  CopyOut(buffer, ChmApp().m_configName);
  return CHM_OK;
}

CHM_API int CHM_CALL chm_config_channel(const char* name) {
  CHM_ENTER();
  const int index = ChannelIndex(name);
  if (index < 0) return CHM_NOT_DEFINED;
  // ChanAid1 refuses an open channel with its own box.
  return ChmApp().ConfigureChannelAt(FALSE, index);
}

// Mode 1 resets each board with its image file, any other value starts it. The first board that
// fails ends the run.
CHM_API int CHM_CALL chm_init_boards(int mode) {
  CHM_ENTER();
  return ChmInitBoards(ChmApp(), mode, &ChmErrorCallback);
}

CHM_API int CHM_CALL chm_install_mdd(const char* name) {
  CHM_ENTER();
  const int index = ChannelIndex(name);
  if (index < 0) return CHM_CONFIG_ERROR;
  return ChmInstallMdd(ChmApp(), index, &ChmErrorCallback);
}

// An unknown name needs no test here: its index of -1 makes ChmOpenChannel set the handle to 0 and
// answer 2.
CHM_API int CHM_CALL chm_open_channel(const char* name, int* handle) {
  CHM_ENTER();
  return ChmOpenChannel(ChmApp(), ChannelIndex(name), handle, nullptr, &ChmErrorCallback);
}

CHM_API int CHM_CALL chm_open_channel_callback(const char* name, int* handle, int a, int b, int c) {
  CHM_ENTER();
  // The three values are only carried along; ChmOpenChannel hands them to the driver in the order
  // c, a, b.
  const ChmOpenCallbackArgs args{static_cast<DWORD>(a), static_cast<DWORD>(b), static_cast<DWORD>(c)};
  return ChmOpenChannel(ChmApp(), ChannelIndex(name), handle, &args, &ChmErrorCallback);
}

// A channel that is defined but not open is no error and gives 0.
CHM_API int CHM_CALL chm_close_channel(const char* name) {
  CHM_ENTER();
  CHM_CHANNEL_INFO* channel = FindChannel(name);
  if (!channel) return CHM_NOT_DEFINED;
  return ChmCloseChannel(ChmApp(), *channel);
}

// ---------------------------------------------------------------- queries

CHM_API int CHM_CALL chm_get_number_of_channels(int* count) {
  CHM_ENTER();
  if (count) *count = static_cast<int>(ChmApp().m_channels.GetSize());
  return CHM_OK;
}

CHM_API int CHM_CALL chm_get_number_of_boards(int* count) {
  CHM_ENTER();
  if (count) *count = static_cast<int>(ChmApp().m_boards.GetSize());
  return CHM_OK;
}

// Valid indexes run from 0 to one less than chm_get_number_of_channels gives; for others the
// buffer stays untouched.
CHM_API int CHM_CALL chm_get_channel_name(int index, char* buffer) {
  CHM_ENTER();
  if (index < 0 || index >= ChmApp().m_channels.GetSize()) return CHM_UNKNOWN;
  CopyOut(buffer, ChmApp().m_channels.ElementAt(index).name);
  return CHM_OK;
}

// An unknown channel and a channel whose board is not in the model give the same result, and both
// outputs are then left as they were. Either output pointer may be null.
CHM_API int CHM_CALL chm_get_channel_board(const char* name, int* card, int* boardType) {
  CHM_ENTER();
  const CHM_CHANNEL_INFO* channel = FindChannel(name);
  if (!channel) return CHM_UNKNOWN;
  const int b = ChmApp().FindBoard(ChmApp().GetChannelBoardIdOf(*channel));
  if (b < 0) return CHM_UNKNOWN;
  const CHM_BOARD_INFO& board = ChmApp().m_boards.ElementAt(b);
  if (card) *card = static_cast<int>(board.number);
  if (boardType) *boardType = static_cast<int>(board.type);
  return CHM_OK;
}

CHM_API int CHM_CALL chm_get_channel_device_type(const char* name, int* deviceType) {
  CHM_ENTER();
  const CHM_CHANNEL_INFO* channel = FindChannel(name);
  if (!channel) return CHM_NOT_DEFINED;
  if (deviceType) *deviceType = static_cast<int>(channel->type);
  return CHM_OK;
}

CHM_API int CHM_CALL chm_get_channel_cps_size(const char* name, int* size) {
  CHM_ENTER();
  const CHM_CHANNEL_INFO* channel = FindChannel(name);
  if (!channel) return CHM_NOT_DEFINED;
  if (size) *size = static_cast<int>(channel->cpsSize);
  return CHM_OK;
}

// Copies cpsSize bytes with no length given by the caller, so the buffer must be at least as large
// as chm_get_channel_cps_size reports. A channel without a parameter set gives CHM_OK too, with
// nothing written.
CHM_API int CHM_CALL chm_get_channel_cps_data(const char* name, void* buffer) {
  CHM_ENTER();
  const CHM_CHANNEL_INFO* channel = FindChannel(name);
  if (!channel) return CHM_NOT_DEFINED;
  if (buffer && channel->cps) std::memcpy(buffer, channel->cps, channel->cpsSize);
  return CHM_OK;
}

// The task belongs to the channel's parent, not to the channel. A missing channel and a missing
// parent both give CHM_CONFIG_ERROR.
CHM_API int CHM_CALL chm_get_channel_mdd_task(const char* name, int* task) {
  CHM_ENTER();
  const CHM_CHANNEL_INFO* channel = FindChannel(name);
  DWORD type = 0, mddTask = 0;
  if (!channel || !ChmApp().GetParent(*channel, &type, &mddTask)) return CHM_CONFIG_ERROR;
  if (task) *task = static_cast<int>(mddTask);
  return CHM_OK;
}

CHM_API int CHM_CALL chm_get_channel_parent_type(const char* name, char* typeName, int* typeId) {
  CHM_ENTER();
  const CHM_CHANNEL_INFO* channel = FindChannel(name);
  DWORD type = 0, task = 0;
  if (!channel || !ChmApp().GetParent(*channel, &type, &task)) return CHM_NOT_DEFINED;
  CopyOut(typeName, CChmModel::GetTypeName(type));
  if (typeId) *typeId = static_cast<int>(type);
  return CHM_OK;
}

// ---------------------------------------------------------------- errors, help, names

CHM_API int CHM_CALL chm_get_error_handler(unsigned flags, const char* caption) {
  CHM_ENTER();
  return ChmErrorHandler(ChmApp(), flags, caption);
}

// Asking for code 9 uses up the kept board error, so its text can be fetched once per failure.
CHM_API int CHM_CALL chm_get_error_string(int code, char* buffer) {
  CHM_ENTER();
  ChmErrorString(ChmApp(), code, buffer);
  return CHM_OK;
}

CHM_API int CHM_CALL chm_show_help(const char* helpFile, const char* topic, int) {
  CHM_ENTER();
  const CString name = helpFile ? helpFile : "";
  CString file = ChmGetPath(kChmPathHelp, kChmPathProgram) + name;
  // The program folder comes first; the settings folder is taken without a test, and a file
  // missing there too shows up as a failed display below.
  if (!HelpFileExists(file)) file = ChmGetPath(kChmPathHelp, kChmPathSettings) + name;
  HWND shown;
  if (!topic || !*topic) {
    shown = HtmlHelpA(nullptr, file, HH_DISPLAY_TOPIC, 0);
  } else {
    shown = HtmlHelpA(nullptr, file, HH_DISPLAY_TOPIC, reinterpret_cast<DWORD_PTR>(topic));
    // A topic that cannot be shown falls back to the file's start page, and the box appears only
    // when that fails as well.
    if (!shown) shown = HtmlHelpA(nullptr, file, HH_DISPLAY_TOPIC, 0);
  }
  if (!shown) AfxMessageBox("Help File Error", MB_ICONSTOP);
  return CHM_OK;
}

CHM_API int CHM_CALL chm_get_device_name(int deviceType, char* buffer) {
  CHM_ENTER();
  const LPCSTR name = ChmApp().GetDeviceName(static_cast<DWORD>(deviceType));
  // An unknown type still fills the buffer, so a caller that ignores the result has a text to
  // show.
  CopyOut(buffer, name ? name : "Unknown device");
  return name ? CHM_OK : CHM_DEVICE_UNKNOWN;
}
