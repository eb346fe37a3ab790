/*
 * Starts boards, installs their drivers, and opens and closes channels through the board library,
 * turning its errors into the small result codes that ChmErrorString puts into words. Opening a
 * channel runs down a chain: ChmOpenChannel calls ChmInstallMdd, which calls ChmStartBoard, and
 * the first failure ends it. The library works on one selected board, so opening, installing and
 * closing select the channel's board and then go back to the earlier one. Errors arrive through
 * ChmOnBoardError, which marks them pending in the model; ChmErrorHandler collects them after a
 * driver call. Result 9 means that the details wait in m_keptBoardError.
 */
#include "chm_channel.h"

#include <cstring>

#include "chm_paths.h"
#include "mdd_diagnosis_text.h"
#include "qvx_error_text.h"
#include "qvxw32.h"

namespace {

constexpr BYTE kClassOsRequest = 5;
constexpr BYTE kClassMdd = 0x0B;
constexpr WORD kQuietOsMessage = 0x80CF;  // a request that needs no box
constexpr WORD kNoCard = 0xFFFF;

constexpr int kStartTimeout = 50;

// Goes back to the board selected before (with none selected there is none to go back
// to: selecting "none" fails).
void RestoreSelection(WORD selected) {
  if (selected != kNoCard) qv8_select_card(selected);
}

// Start and reset differ only in the image file path that reset takes before the timeout.
typedef WORD(WINAPI* StartFn)(WORD, WORD, WORD, WORD, WORD, QvxErrorCallback, WORD);
typedef WORD(WINAPI* ResetFn)(WORD, WORD, WORD, WORD, WORD, QvxErrorCallback, const char*, WORD);

// The start and reset of a board type, with the index of its Zox setting; false for a type
// the board library does not serve.
bool BoardCalls(DWORD type, StartFn* start, ResetFn* reset, int* zox) {
  // The Zox index must match the order of the path kinds counted from kChmPathZox2 in
  // ChmInitBoards: type 8 has index 3 and so uses the image of kind kChmPathZox2 + 3.
  switch (type) {
    case kChmBoardType2: *start = qv2_start, *reset = qv2_reset, *zox = 0; return true;
    case kChmBoardType6: *start = qv6_start, *reset = qv6_reset, *zox = 1; return true;
    case kChmBoardType7: *start = qv7_start, *reset = qv7_reset, *zox = 2; return true;
    case kChmBoardType8: *start = qv8_start, *reset = qv8_reset, *zox = 3; return true;
    default: return false;
  }
}

// The driver settings of a channel's parent board or module.
struct MddSettings {
  CString name;
  DWORD program, task, irq, dataSize, flags;
};

// Serves boards and modules alike, as both records name their driver fields the same. The values
// are listed in the member order of MddSettings, so a change there must be made here too.
template <class Record>
MddSettings SettingsOf(const Record& r) {
  return {r.mddName, r.mddProgNumber, r.mddTaskNumber, r.mddIrqNumber, r.mddDataSize, r.mddFlags};
}

// The kind of the parent id decides which array is searched. False, with out untouched, when the
// id is of another kind or its record is not in the model.
bool ParentSettings(const CChmModel& model, const CHM_CHANNEL_INFO& channel, MddSettings* out) {
  const int kind = CChmModel::GetIdKind(channel.parentId);
  if (kind == CHM_ID_BOARD) {
    const int b = model.FindBoard(channel.parentId);
    if (b < 0) return false;
    *out = SettingsOf(model.m_boards.ElementAt(b));
    return true;
  }
  if (kind == CHM_ID_MODULE) {
    const int m = model.FindModule(channel.parentId);
    if (m < 0) return false;
    *out = SettingsOf(model.m_modules.ElementAt(m));
    return true;
  }
  return false;
}

// For these two codes the text comes from the driver's own diagnosis instead of the general error
// table.
bool IsMddDiagnosis(BYTE errClass, BYTE code) { return errClass == kClassMdd && (code == 0x42 || code == 0x43); }

// Copies text into a caller's buffer of 1000 characters.
void CopyOut(char* buffer, LPCSTR text) {
  if (!buffer) return;
  std::strncpy(buffer, text, kChmTextSize - 1);
  buffer[kChmTextSize - 1] = 0;
}

}  // namespace

// Only operating system requests are dealt with on the spot, and these leave nothing pending.
// Errors of other classes stay pending until ChmErrorHandler fetches them. A quiet message is
// cleared like the others, just without the box.
void ChmOnBoardError(CChmModel& model) {
  model.m_errorPending = 1;
  BYTE errClass = 0, code = 0;
  qv8_get_error_class_and_code(&errClass, &code);
  if (errClass != kClassOsRequest) return;
  if (qv8_get_message() != kQuietOsMessage)
    ::MessageBoxA(nullptr, "Error Request from Operating System Zox.\r\n", "Quorva CHM - Error Request Zox",
                  MB_ICONSTOP | MB_SYSTEMMODAL);
  qv8_clear_error();
  qv8_clear();
  model.m_errorPending = 0;
}

// Bit 0 of flags keeps the error pending, bit 1 suppresses the box; the callers in this file pass
// 2, so they clear it silently. The result is 0 when nothing is pending, otherwise class * 256 +
// code: class 0x0B with code 0x42 gives 0x0B42, or 2882.
int ChmErrorHandler(CChmModel& model, UINT flags, LPCSTR caption) {
  if (!model.m_errorPending) return 0;
  const bool keep = (flags & 1) != 0;
  BYTE errClass = 0, code = 0;
  // Class and code are read before the error is cleared, since the text and the result are built
  // from them afterwards.
  qv8_get_error_class_and_code(&errClass, &code);
  if (!keep) qv8_clear_error();
  CString message;
  LPCSTR title = caption;
  if (errClass == kClassOsRequest) {
    qv8_get_message();  // read, not shown
    message = "Error Request from Zox";
    title = "CHM - Error Handler";
  } else if (IsMddDiagnosis(errClass, code)) {
    char text[100] = {};
    mdd_diagnosis_text(text, mdd8_get_diagnosis());
    message = text;
  } else {
    char text[100] = {};
    qvx_error_text(text, errClass, code);
    message = text;
  }
  if (!keep) {
    qv8_clear_error();
    model.m_errorPending = 0;
  }
  Beep(600, 30);
  CString numbers;
  numbers.Format("\nError Class: %hxh\nError Code: %hxh", static_cast<WORD>(errClass), static_cast<WORD>(code));
  message += numbers;
  if (!(flags & 2)) ::MessageBoxA(nullptr, message, title, MB_ICONSTOP | MB_SYSTEMMODAL);
  return errClass * 256 + code;
}

int ChmCloseChannel(CChmModel& model, CHM_CHANNEL_INFO& channel) {
  if (channel.status != CHM_STATUS_OPEN) return 0;
  const WORD selected = qv8_get_selected_card();
  const int board = model.FindBoard(model.GetChannelBoardIdOf(channel));
  if (board < 0) return 3;
  qv8_select_card(static_cast<WORD>(model.m_boards.ElementAt(board).number));
  mdd8_close_channel(&channel.handle);
  // With no board selected before, there is none to go back to (selecting "none" fails).
  if (selected != kNoCard) qv8_select_card(selected);
  // Set before the error test, so a close that reports an error still leaves the channel marked as
  // no longer open.
  channel.status = CHM_STATUS_CONFIGURED;
  if (const int error = ChmErrorHandler(model, 2, "CHM - Error Handler")) {
    model.m_keptBoardError = error;
    return 9;
  }
  return 0;
}

// Code 9 stands for a board error whose class and code were kept by the call that failed; reading
// it resets the kept value to 0.
void ChmErrorString(CChmModel& model, int code, char* buffer) {
  switch (code) {
    case 0: CopyOut(buffer, "No error"); return;
    case 2: CopyOut(buffer, "Channel not defined"); return;
    case 3: CopyOut(buffer, "Configuration error"); return;
    case 4: CopyOut(buffer, "Error at MDD installation"); return;
    case 6: CopyOut(buffer, "Board does not react"); return;
    case 7: CopyOut(buffer, "Error at opening file"); return;
    case 8: CopyOut(buffer, "Error at initilize board"); return;
    case 9: break;
    default: CopyOut(buffer, "Unknown error"); return;
  }
  const int kept = model.m_keptBoardError;
  model.m_keptBoardError = 0;
  // Undoes class * 256 + code: a kept 0x0B42 splits into class 0x0B and code 0x42, which gives
  // "MDD error."
  const BYTE errClass = static_cast<BYTE>(kept >> 8), errCode = static_cast<BYTE>(kept);
  if (errClass == kClassOsRequest) {
    CopyOut(buffer, "Error request from Zox.");
  } else if (IsMddDiagnosis(errClass, errCode)) {
    CopyOut(buffer, "MDD error.");
  } else {
    char text[100] = {};
    qvx_error_text(text, errClass, errCode);
    CopyOut(buffer, text);
  }
}

// The stored function holds a reference to the model, so it must not be called once the model is
// gone. The result of the close is dropped.
void ChmCloseOnDelete(CChmModel& model) {
  model.m_closeChannel = [&model](CHM_CHANNEL_INFO& channel) { ChmCloseChannel(model, channel); };
}

// Clearing the library's error and the pending mark keeps a later ChmErrorHandler from reporting
// this failure a second time.
int ChmKeepBoardError(CChmModel& model, int result) {
  model.m_keptBoardError = result;
  qv8_clear_error();
  model.m_errorPending = 0;
  return 9;
}

// Leaves the selected board changed, so the caller has to restore it. A board marked as started
// must still react, or the answer is 6; after that it goes through the same start call as a new
// one.
int ChmStartBoard(CChmModel& model, DWORD boardId, QvxErrorCallback callback) {
  const int b = model.FindBoard(boardId);
  if (b < 0) return 3;
  CHM_BOARD_INFO& board = model.m_boards.ElementAt(b);
  const WORD card = static_cast<WORD>(board.number);
  if (board.started == 1) {
    qv8_select_card(card);
    if (qv8_reacting() != 1) return 6;
  }
  StartFn start;
  ResetFn reset;
  int zox;
  if (!BoardCalls(board.type, &start, &reset, &zox)) return 6;
  const WORD result = start(card, 0, 0, 0, 0, callback, kStartTimeout);
  if (result != 0) {
    // With the mark gone, the next attempt skips the reaction test and goes straight to the start.
    board.started = 0;
    return ChmKeepBoardError(model, result);
  }
  board.started = 1;
  return 0;
}

int ChmInstallMdd(CChmModel& model, int index, QvxErrorCallback callback) {
  if (index < 0 || index >= model.m_channels.GetSize()) return 3;
  const CHM_CHANNEL_INFO& channel = model.m_channels.ElementAt(index);
  MddSettings mdd;
  if (!ParentSettings(model, channel, &mdd)) return 3;
  // The settings folder is the fallback and is not tested; a file missing there as well is left to
  // the transfer to report.
  CString file = ChmGetPath(kChmPathMdd, kChmPathProgram) + mdd.name;
  if (!ChmFileExists(file)) file = ChmGetPath(kChmPathMdd, kChmPathSettings) + mdd.name;

  // Must be read before ChmStartBoard, which may select another board.
  const WORD selected = qv8_get_selected_card();
  const int b = model.FindBoard(model.GetChannelBoardIdOf(channel));
  if (b < 0) return 3;
  const DWORD boardId = model.m_boards.ElementAt(b).id;
  const WORD card = static_cast<WORD>(model.m_boards.ElementAt(b).number);
  if (const int started = ChmStartBoard(model, boardId, callback)) {
    RestoreSelection(selected);
    return started;
  }
  qv8_select_card(card);
  const WORD task = static_cast<WORD>(mdd.task);
  const WORD installed = qv8_get_pgm_installed(task);
  // A nonzero number means that the task already holds a program. The wanted one makes this a
  // success with nothing transferred, so opening several channels of one parent loads the driver
  // once; a different one gives 4.
  if (installed != 0) {
    RestoreSelection(selected);
    return installed == static_cast<WORD>(mdd.program) ? 0 : 4;
  }
  const WORD result = qv8_transfer_and_install(file, 0, task, static_cast<WORD>(mdd.program),
                                               static_cast<WORD>(mdd.irq), static_cast<WORD>(mdd.flags), mdd.dataSize);
  RestoreSelection(selected);
  return result != 0 ? ChmKeepBoardError(model, result) : 0;
}

int ChmOpenChannel(CChmModel& model, int index, int* handle, const ChmOpenCallbackArgs* args,
                   QvxErrorCallback callback) {
  // Cleared first, so that every failure below leaves the caller with handle 0.
  if (handle) *handle = 0;
  if (index < 0 || index >= model.m_channels.GetSize()) return 2;
  DWORD parentType = 0, task = 0;
  if (!model.GetParent(model.m_channels.ElementAt(index), &parentType, &task)) return 3;
  {
    const CHM_CHANNEL_INFO& channel = model.m_channels.ElementAt(index);
    // Opening an open channel again returns the handle it has, without a driver call. Opens are
    // not counted, so a single close ends it for all users.
    if (channel.status == CHM_STATUS_OPEN) {
      if (handle) *handle = static_cast<int>(channel.handle);
      return 0;
    }
    if (channel.status == CHM_STATUS_NEW) return 2;
  }
  if (const int installed = ChmInstallMdd(model, index, callback)) return installed;

  CHM_CHANNEL_INFO& channel = model.m_channels.ElementAt(index);
  const WORD selected = qv8_get_selected_card();
  const int b = model.FindBoard(model.GetChannelBoardIdOf(channel));
  if (b < 0) return 3;
  const WORD card = static_cast<WORD>(model.m_boards.ElementAt(b).number);
  qv8_select_card(card);
  const WORD driverTask = static_cast<WORD>(task);
  const WORD size = static_cast<WORD>(channel.cpsSize);
  DWORD h = args ? mdd8_open_channel_callback(driverTask, size, channel.cps, args->c, args->a, args->b)
                 : mdd8_open_channel(driverTask, size, channel.cps);
  RestoreSelection(selected);
  if (const int error = ChmErrorHandler(model, 2, "CHM - Error Handler")) {
    // A handle the driver gave all the same would stay open with nobody to close it.
    if (h != 0) {
      qv8_select_card(card);
      mdd8_close_channel(&h);
      RestoreSelection(selected);
    }
    // Also clears whatever error the closing above may have raised, so that the first error is the
    // one kept.
    return ChmKeepBoardError(model, error);
  }
  channel.handle = h;
  // A handle of 0 without a pending error still gives result 0; the channel then stays configured
  // and the caller sees handle 0.
  channel.status = h != 0 ? CHM_STATUS_OPEN : CHM_STATUS_CONFIGURED;
  if (handle) *handle = static_cast<int>(h);
  return 0;
}

// The image paths are worked out once for the four kinds, then the boards are taken in model
// order. Board types the library does not serve are skipped, and the first failure returns 9 with
// the later boards untouched.
int ChmInitBoards(CChmModel& model, int mode, QvxErrorCallback callback) {
  CString images[4];
  for (int i = 0; i < 4; ++i) {
    const int kind = kChmPathZox2 + i;
    images[i] = ChmGetPath(kind, kChmPathProgram);
    if (!ChmFileExists(images[i])) images[i] = ChmGetPath(kind, kChmPathSettings);
  }
  for (INT_PTR i = 0; i < model.m_boards.GetSize(); ++i) {
    const CHM_BOARD_INFO& board = model.m_boards.ElementAt(i);
    qv8_clear_error();
    qv8_clear_error();
    StartFn start;
    ResetFn reset;
    int zox;
    if (!BoardCalls(board.type, &start, &reset, &zox)) continue;
    const WORD card = static_cast<WORD>(board.number);
    const WORD result = mode == 1 ? reset(card, 0, 1, 0, 0, callback, images[zox], kStartTimeout)
                                  : start(card, 0, 1, 0, 0, callback, kStartTimeout);
    if (result != 0) return ChmKeepBoardError(model, result);
  }
  return 0;
}
