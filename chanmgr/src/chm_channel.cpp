#include "chm_channel.h"

#include <cstring>

#include "mdd_diagnosis_text.h"
#include "qvx_error_text.h"
#include "qvxw32.h"

namespace {

constexpr BYTE kClassOsRequest = 5;
constexpr BYTE kClassMdd = 0x0B;
constexpr WORD kQuietOsMessage = 0x80CF;  // a request that needs no box
constexpr WORD kNoCard = 0xFFFF;

bool IsMddDiagnosis(BYTE errClass, BYTE code) { return errClass == kClassMdd && (code == 0x42 || code == 0x43); }

// Copies text into a caller's buffer of 1000 characters.
void CopyOut(char* buffer, LPCSTR text) {
  if (!buffer) return;
  std::strncpy(buffer, text, kChmTextSize - 1);
  buffer[kChmTextSize - 1] = 0;
}

}  // namespace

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

int ChmErrorHandler(CChmModel& model, UINT flags, LPCSTR caption) {
  if (!model.m_errorPending) return 0;
  const bool keep = (flags & 1) != 0;
  BYTE errClass = 0, code = 0;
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
  channel.status = CHM_STATUS_CONFIGURED;
  if (const int error = ChmErrorHandler(model, 2, "CHM - Error Handler")) {
    model.m_keptBoardError = error;
    return 9;
  }
  return 0;
}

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

void ChmCloseOnDelete(CChmModel& model) {
  model.m_closeChannel = [&model](CHM_CHANNEL_INFO& channel) { ChmCloseChannel(model, channel); };
}
