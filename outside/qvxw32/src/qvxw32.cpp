// QVXW32 over the bench: library, errors, boards, versions.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "bench/fieldbus.h"
#include "driver.h"
#include "win32/module.h"
#include "win32/path.h"
#include "win32/error.h"
#include "win32/registry.h"
#if __has_include("win32/clock.h")
#include "win32/clock.h"
// Set when the platform's clock header exists. Without it, WaitMs returns at once.
#define QVX_HAVE_PLATFORM_CLOCK 1
#endif

namespace fs = std::filesystem;
using namespace bench;

namespace qvxw32 {

// After a fork the child has copies of the parent's descriptors, and lockPid still names the
// parent. The child closes its copies and starts with an empty table. It must not unlock them with
// flock: both processes share the open file, so that would release the parent's lock too.
void ForgetInheritedLocks() {
  std::lock_guard lock(Proc().mutex);
  if (Proc().lockPid == ::getpid()) return;
  for (const auto& [board, fd] : Proc().lockFds) ::close(fd);  // the parent keeps its locks
  Proc().lockFds.clear();
  Proc().lockPid = ::getpid();
}

// A negative board releases every lock. The mutex is taken here, again in ForgetInheritedLocks,
// and already held by callers such as qv8_exit, so it must be one that the same thread can take
// repeatedly.
void ReleaseLocks(int board) {
  std::lock_guard lock(Proc().mutex);
  ForgetInheritedLocks();
  for (auto it = Proc().lockFds.begin(); it != Proc().lockFds.end();) {
    if (board < 0 || it->first == board) {
      ::close(it->second);  // closing the only descriptor releases the lock
      // erase returns the next entry, so the iterator is not advanced in this branch.
      it = Proc().lockFds.erase(it);
    } else {
      ++it;
    }
  }
}

Process& Proc() {
  static Process* p = new Process();  // lives to the end: callbacks may run at exit
  return *p;
}

// Gives the selected board, or a negative value when there is none; callers must test the sign
// before converting it to a board number.
int Selected() {
  std::lock_guard lock(Proc().mutex);
  return Proc().selected;
}

// Common exit for errors: it records the code, calls the error callback and hands the code back to
// be returned. Code 0 returns at once, so a successful call does not clear an earlier pending
// error.
WORD Fail(Code code, uint16_t detail) {
  if (!code) return 0;
  QvxErrorCallback cb = nullptr;
  {
    Process& p = Proc();
    std::lock_guard lock(p.mutex);
    // The high byte is the class, the low byte the code in it: 0x0B42 is class 0x0B, code 0x42.
    // For that code and 0x43 the detail is kept as the diagnosis, with 0xFFFF standing in for a
    // zero detail.
    uint8_t cls = static_cast<uint8_t>(code >> 8), low = static_cast<uint8_t>(code);
    if (cls == 5) p.message = detail;
    if (cls == 0x0B && (low == 0x42 || low == 0x43)) p.diagnosis = detail ? detail : 0xFFFF;
    cb = p.errorCallback;
  }
  // The error is made pending before the callback runs, so the callback can already query it. The
  // callback was copied under the mutex and is called after its release, so it may call back into
  // the library or replace itself.
  if (Bench* b = Bench::Current()) b->SetPending(Family::Qvx, code);
  if (cb) cb();
  return code;
}

Code Usable(const Board* bd) {
  if (!bd || bd->family != Family::Qvx) return QVX_ERR_CARD_INVALID;
  // A reset moves readyAt into the future, so calls made before that time get the same error as on
  // a board that does not react.
  if (!bd->reacting || NowMs() < bd->readyAt) return QVX_ERR_BOARD_NOT_REACTING;
  return 0;
}

// Frame of the calls that work on the selected board. They need a bench and a selection; then the
// bench's Check may refuse the call, in which case body is not run. Errors from every stage go
// through Fail once, so body just returns its code and must not call Fail itself.
WORD Run(const char* call, std::optional<uint16_t> task, const std::function<Code(Bench&, uint16_t)>& body) {
  Bench* b = Bench::Current();
  if (!b) return Fail(QVX_ERR_NOT_STARTED);
  int sel = Selected();
  if (sel < 0) return Fail(QVX_ERR_NOT_STARTED);
  uint16_t board = static_cast<uint16_t>(sel);
  uint16_t detail = 0;
  Code c = b->Check(call, board, task, std::nullopt, &detail);
  if (!c) c = body(*b, board);
  return Fail(c, detail);
}

// The pointer refers into the board's own task table, so use it inside the View or Change that
// supplied the board. Null means that there is no such task.
const Task* FindTask(const Board& bd, uint16_t task) {
  auto it = bd.qvx.tasks.find(task);
  return it == bd.qvx.tasks.end() ? nullptr : &it->second;
}
Task* FindTask(Board& bd, uint16_t task) {
  auto it = bd.qvx.tasks.find(task);
  return it == bd.qvx.tasks.end() ? nullptr : &it->second;
}


// The cap keeps a long wait below 0xFFFFFFFF, which Sleep takes as waiting forever.
void WaitMs(uint64_t ms) {
  if (!ms) return;
#ifdef QVX_HAVE_PLATFORM_CLOCK
  ::Sleep(static_cast<DWORD>(std::min<uint64_t>(ms, 0xFFFFFFFEu)));
#endif
}

// Turns a Windows path into a host path, or an empty string when no regular file fits. Wildcards
// are honoured in the last component only. If given, windowsMatch gets the Windows spelling of the
// file chosen: C:\os\Z*.BIN with ZB.BIN and ZA.BIN present gives C:\os\ZA.BIN.
std::string ResolveFile(const char* windowsPath, std::string* windowsMatch) {
  if (!windowsPath || !*windowsPath) return "";
  std::string win = windowsPath;
  size_t cut = win.find_last_of("\\/");
  std::string name = cut == std::string::npos ? win : win.substr(cut + 1);
  std::error_code ec;
  if (name.find_first_of("*?") == std::string::npos) {
    std::string host = w32::WindowsToHost(win);
    if (host.empty() || !fs::is_regular_file(host, ec)) return "";
    if (windowsMatch) *windowsMatch = win;
    return host;
  }
  std::string dir = cut == std::string::npos ? "." : win.substr(0, cut + 1);
  std::string hostDir = w32::WindowsToHost(dir);
  if (hostDir.empty() || !fs::is_directory(hostDir, ec)) return "";
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(hostDir, ec))
    if (e.is_regular_file(ec) && w32::WildcardMatch(name, e.path().filename().string()))
      names.push_back(e.path().filename().string());
  if (names.empty()) return "";
  // Directory iteration has no defined order; sorting makes the choice among several matches
  // repeatable.
  std::sort(names.begin(), names.end());
  if (windowsMatch) *windowsMatch = (cut == std::string::npos ? std::string() : win.substr(0, cut + 1)) + names.front();
  return (fs::path(hostDir) / names.front()).string();
}

// A request that arrives while requests are not allowed or no callback is set is dropped, not
// queued. The callback runs outside the mutex, so it may call the library.
void DeliverServiceRequest(uint32_t request) {
  QvxServiceCallback cb = nullptr;
  {
    std::lock_guard lock(Proc().mutex);
    if (Proc().requestsAllowed) cb = Proc().serviceCallback;
  }
  if (cb) cb(request);
}

}  // namespace qvxw32

using namespace qvxw32;

namespace {

// Service requests of the bench's hardware reach the process's callback when they come
// from the selected board.
void ListenForRequests(Bench& b) {
  // The selection is compared when the request arrives, so changing the selected board needs no
  // new listener.
  b.SetServiceListener([](uint16_t board, uint32_t request) {
    if (Selected() == board) DeliverServiceRequest(request);
  });
}

// An installed driver keeps a service key per older-family board with its card type;
// the keys that are missing are made as the driver's installation makes them.
void RegisterCardTypes(Bench& b) {
  for (uint16_t number : b.BoardNumbers()) {
    // -1 marks a missing board or one of another family, neither of which gets a key.
    const int type = b.View(number, [](const Board* bd) { return bd && bd->family == Family::Qvx ? int(QvxCardType(*bd)) : -1; });
    if (type < 0) continue;
    const std::string path = "SYSTEM\\CurrentControlSet\\Services\\QVXDRV\\QVX" + std::to_string(number);
    HKEY key = nullptr;
    // An existing key is left untouched, even if its CardType differs from the board's type.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      continue;
    }
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      continue;
    const DWORD value = DWORD(type);
    RegSetValueExA(key, "CardType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
}

// Start hook: the library starts only on a bench that loads (the bench says why not).
BOOL Start(HINSTANCE, DWORD reason, LPVOID) {
  // The other reasons need no work. On process attach, returning FALSE makes the load of the
  // library fail.
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  Bench* b = Bench::Current();
  if (!b) return FALSE;
  ListenForRequests(*b);
  RegisterCardTypes(*b);
  return TRUE;
}

// A null callback keeps the present one, which qv8_select_card relies on. To remove the callback,
// use qv8_set_error_handling.
void Select(uint16_t card, QvxErrorCallback cb) {
  std::lock_guard lock(Proc().mutex);
  Proc().selected = card;
  if (cb) Proc().errorCallback = cb;
}

// Which start/reset family a board type answers to.
Code TypeFits(uint16_t family, uint16_t type) {
  // The error depends on which side is type 2: a qv2 call on another board, or another call on a
  // type 2 board. Any other mismatch, such as a qv6 call on type 8, is not supported.
  if (family == type) return 0;
  if (family == 2) return QVX_ERR_QV2_CALL_ON_QVXM;
  if (type == 2) return QVX_ERR_QVXM_CALL_ON_QV2;
  return QVX_ERR_NOT_SUPPORTED;
}

// Waits for a board that is still resetting, up to the time-out (0.1 s units).
Code WaitReady(Bench& b, uint16_t card, WORD timeout) {
  uint64_t readyAt = b.View(card, [](const Board* bd) { return bd ? bd->readyAt : 0; });
  uint64_t now = NowMs();
  if (readyAt > now) {
    // When the remaining time exceeds the time-out, the call fails at once instead of waiting in
    // vain. With a time-out of 20, that is 2000 ms, a board ready in 1500 ms is waited for and one
    // ready in 2500 ms is refused.
    if (readyAt - now > static_cast<uint64_t>(timeout) * 100u) return QVX_ERR_BOARD_NOT_REACTING;
    WaitMs(readyAt - now);
  }
  return 0;
}

// Selects a board and makes it ready for use without resetting it. The order matters: an unknown
// card fails before Select and so leaves the old selection and callback, while later failures are
// reported to the new callback and leave the card selected.
WORD StartBoard(const char* call, uint16_t family, WORD card, WORD flag, QvxErrorCallback cb, WORD timeout) {
  Bench* b = Bench::Current();
  if (!b) return Fail(QVX_ERR_NOT_STARTED);
  bool known = b->View(card, [](const Board* bd) { return bd && bd->family == Family::Qvx; });
  if (!known) return Fail(QVX_ERR_CARD_INVALID);
  Select(card, cb);
  uint16_t detail = 0;
  Code c = b->Check(call, card, std::nullopt, std::nullopt, &detail);
  if (c) return Fail(c, detail);
  c = b->View(card, [&](const Board* bd) -> Code {
    if (Code t = TypeFits(family, QvxCardType(*bd))) return t;
    return bd->reacting ? 0 : QVX_ERR_BOARD_NOT_REACTING;
  });
  if (c) return Fail(c);
  if ((c = WaitReady(*b, card, timeout))) return Fail(c);
  // The first start of a board loads the EEPROM copy; a board that runs keeps everything.
  c = b->Change(card, [](Board& bd) -> Code {
    if (!bd.qvx.started) {
      bd.qvx.started = true;
      QvxReloadCopy(bd);
      QvxFillTaskZero(bd);
    }
    return 0;
  });
  if (c) return Fail(c);
  bool romOs = b->View(card, [](const Board* bd) { return bd->type != 2 && bd->qvx.os != 2; });
  // The ROM status is returned directly and not through Fail: it is information for callers that
  // pass flag 1, so it sets no pending error and calls no callback.
  return flag == 1 && romOs ? QVX_STATUS_ROM_OS : 0;
}

// The version of the ROM-Zox image in the top 64 KB of a flash, none when no image is there.
std::optional<std::string> RomZoxVersion(const bench::QvxFlash& f) {
  // A flash no larger than the image area has no room for a separate image at its top, and the
  // subtraction below needs the larger size.
  if (f.Size() <= bench::QvxFlash::kZoxSize) return std::nullopt;
  const uint32_t start = f.Size() - bench::QvxFlash::kZoxSize;
  std::string head(4096, '\0');
  for (uint32_t i = 0; i < head.size(); ++i) head[i] = static_cast<char>(f.ByteAt(start + i));
  return bench::ZoxImageVersion(head);
}

// Resets a board with its ROM system or an image file. The file is found and read before the board
// is changed, and the checks inside Change come before the first assignment, so a refused reset
// leaves the board's state as it was. The card stays selected even then, because Select has
// already run.
WORD ResetBoard(const char* call, uint16_t family, WORD card, QvxErrorCallback cb, const char* image, WORD timeout) {
  Bench* b = Bench::Current();
  if (!b) return Fail(QVX_ERR_NOT_STARTED);
  bool known = b->View(card, [](const Board* bd) { return bd && bd->family == Family::Qvx; });
  if (!known) return Fail(QVX_ERR_CARD_INVALID);
  Select(card, cb);
  uint16_t detail = 0;
  Code c = b->Check(call, card, std::nullopt, std::nullopt, &detail);
  if (c) return Fail(c, detail);
  // A missing or empty name means the ROM system, as does ROM in any letter case.
  std::string want = image && *image ? image : "ROM";
  std::string match;
  bool rom = w32::NamesEqualNoCase(want, "ROM");
  const std::string imageFile = rom ? std::string() : ResolveFile(want.c_str(), &match);
  if (!rom && imageFile.empty()) return Fail(QVX_ERR_RAM_OS_NOT_FOUND);
  // The loaded system reports the version its image carries.
  std::optional<std::string> imageVersion;
  if (!rom) {
    std::ifstream in(imageFile, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    // A file shorter than 4096 bytes is cut to what was read, so that no padding reaches the
    // version search.
    head.resize(size_t(in.gcount()));
    imageVersion = bench::ZoxImageVersion(head);
  }
  uint32_t resetMs = 0;
  c = b->Change(card, [&](Board& bd) -> Code {
    if (Code t = TypeFits(family, QvxCardType(bd))) return t;
    if (!bd.reacting) return QVX_ERR_BOARD_NOT_REACTING;
    // The time-out is in 0.1 s units and is compared with the full reset time up front: 30 allows
    // 3000 ms, so a board that needs 3500 ms is refused without being reset.
    if (bd.resetMs > static_cast<uint32_t>(timeout) * 100u) return QVX_ERR_RESET_TIMEOUT;
    resetMs = bd.resetMs;
    QvxBoard& q = bd.qvx;
    // A board with a flash starts its ROM Zox from the flash's top 64 KB: without an image
    // there it does not come up.
    if (rom && q.flash.present && bd.type != 2) {
      imageVersion = RomZoxVersion(q.flash);
      if (!imageVersion) return QVX_ERR_BOARD_NOT_REACTING;
    }
    q.os = rom ? 1 : 2;
    q.zox = rom ? "ROM" : match;
    q.imageVersion = imageVersion.value_or("");
    // A reset counts as a start: a later start call finds this set and does not reload the EEPROM
    // copy.
    q.started = true;
    // Task 0 survives the reset and is refilled below; the other tasks are removed. std::next and
    // erase both yield the following entry, so the loop stays valid while it deletes.
    for (auto it = q.tasks.begin(); it != q.tasks.end();) it = it->first == 0 ? std::next(it) : q.tasks.erase(it);
    q.flash.softState = 0;
    q.flash.jobs.clear();
    q.srqArmed = 0;
    QvxReloadCopy(bd);
    QvxFillTaskZero(bd);
    RunAutoInstallation(bd);  // the loader's work is done when the board reacts again
    bd.readyAt = NowMs() + bd.resetMs;
    return 0;
  });
  if (c) return Fail(c);
  CloseChannels(card);
  // The wait comes after Change has returned, so the modification of the board is not kept open
  // during the reset time.
  WaitMs(resetMs);
  return 0;
}

// One byte each for the number, the letter and the three-digit part; the lowest byte is not shown.
// 0x07430300 becomes 7.C.003. The text buffer must hold 16 characters.
void FormatVersion(char* text, DWORD v) {
  std::snprintf(text, 16, "%u.%c.%03u", static_cast<unsigned>(v >> 24), static_cast<char>((v >> 16) & 0xFF),
                static_cast<unsigned>((v >> 8) & 0xFF));
}

}  // namespace

KRT_DLLMAIN(Start);

// ---- library ------------------------------------------------------------------------------

WORD WINAPI qv8_bib_startup(WORD) { return Bench::Current() ? 0 : Fail(QVX_ERR_NOT_STARTED); }

WORD WINAPI qv8_exit() {
  std::vector<uint16_t> boards;
  int selected = -1;
  {
    std::lock_guard lock(Proc().mutex);
    // The boards are collected under the mutex and their channels closed after its release, so the
    // table is not walked while channels are being closed. A board with several channels is listed
    // once for each.
    for (const auto& [h, ch] : Proc().channels) boards.push_back(ch.board);
    selected = Proc().selected;
  }
  for (uint16_t bd : boards) CloseChannels(bd);
  // The board-side programs lose their host: a fieldbus master in operate mode stops.
  if (Bench* b = Bench::Current(); b && selected >= 0 && b->HasBoard(static_cast<uint16_t>(selected)))
    bench::StopFieldbusMasters(*b, static_cast<uint16_t>(selected));
  std::lock_guard lock(Proc().mutex);
  // Ends the selection, so later calls through Run report that the library is not started until a
  // board is selected again. The callbacks stay registered, but service requests are held off by
  // the cleared flag.
  Proc().selected = -1;
  Proc().requestsAllowed = false;
  ReleaseLocks(-1);
  return 0;
}

WORD WINAPI qv8_get_lib_version(DWORD* version, DWORD* date) {
  Bench* b = Bench::Current();
  // The version can be asked for without a bench and then has a fixed value. The date is packed as
  // year, month and day from the high bits down, the layout that qv8_create_date_string unpacks.
  if (version) *version = b ? b->QvxLibVersion() : 0x07430300;
  if (date) *date = (2023u << 16) | (11u << 8) | 20u;
  return 0;
}

WORD WINAPI qv8_get_qvxdrv_version(DWORD* version, DWORD* date) {
  Bench* b = Bench::Current();
  // Without a bench the driver version is 0, and a zero version also gives a zero date, which
  // qv8_create_date_string turns into an empty string.
  DWORD v = b ? b->QvxDriverVersion() : 0;
  if (version) *version = v;
  if (date) *date = v ? (2023u << 16) | (9u << 8) | 4u : 0;
  return 0;
}

WORD WINAPI qv8_create_version_string(char* text, DWORD version) {
  if (!text) return Fail(QVX_ERR_PARAM1);
  FormatVersion(text, version);
  return 0;
}

WORD WINAPI qv8_create_date_string(char* text, DWORD date) {
  if (!text) return Fail(QVX_ERR_PARAM1);
  // A zero date stands for none and gives an empty text.
  if (!date) {
    text[0] = 0;
    return 0;
  }
  std::snprintf(text, 16, "%02u.%02u.%04u", static_cast<unsigned>(date & 0xFF), static_cast<unsigned>((date >> 8) & 0xFF),
                static_cast<unsigned>(date >> 16));
  return 0;
}

// ---- boards -------------------------------------------------------------------------------

#define QVX_START(n)                                                                                       \
  WORD WINAPI qv##n##_start(WORD card, WORD, WORD flag, WORD, WORD, QvxErrorCallback cb, WORD timeout) { \
    return StartBoard("qv" #n "_start", n, card, flag, cb, timeout);                                    \
  }                                                                                                        \
  WORD WINAPI qv##n##_reset(WORD card, WORD, WORD, WORD, WORD, QvxErrorCallback cb, const char* image,   \
                            WORD timeout) {                                                                \
    return ResetBoard("qv" #n "_reset", n, card, cb, image, timeout);                                     \
  }
// Each use defines a start and a reset function: n is pasted into the function name, put into the
// call name given to the bench's Check, and passed as the family for TypeFits.
QVX_START(2)
QVX_START(6)
QVX_START(7)
QVX_START(8)
#undef QVX_START

WORD WINAPI qv8_select_card(WORD card) {
  Bench* b = Bench::Current();
  if (!b) return Fail(QVX_ERR_NOT_STARTED);
  if (!b->View(card, [](const Board* bd) { return bd && bd->family == Family::Qvx; })) return Fail(QVX_ERR_CARD_INVALID);
  // The null callback leaves the registered error callback in place.
  Select(card, nullptr);
  return 0;
}

WORD WINAPI qv8_get_selected_card() {
  int s = Selected();
  return s < 0 ? 0xFFFF : static_cast<WORD>(s);
}

// Bypasses Run, so polling a board that is still resetting answers 0 without raising an error.
WORD WINAPI qv8_reacting() {
  Bench* b = Bench::Current();
  int s = Selected();
  if (!b || s < 0) return 0;
  return b->View(static_cast<uint16_t>(s), [](const Board* bd) { return Usable(bd) == 0; }) ? 1 : 0;
}

WORD WINAPI qv8_get_config(WORD card, void* record, WORD size) {
  Bench* b = Bench::Current();
  // The last field ends at byte 28, hence the minimum size. This call returns 1 for success and 0
  // for failure, not an error code, and it describes the given card rather than the selected one.
  if (!b || !record || size < 28) return 0;
  return b->View(card, [&](const Board* bd) -> WORD {
    if (!bd || bd->family != Family::Qvx) return 0;
    // The first four bytes are the caller's and stay untouched; the rest of the record is cleared
    // up to size.
    std::memset(static_cast<uint8_t*>(record) + 4, 0, size - 4u);
    Put32(record, 4, QvxCardType(*bd));
    Put32(record, 8, 0);
    Put32(record, 12, static_cast<uint32_t>(bd->connection));
    Put32(record, 16, bd->quor.identifier);
    Put32(record, 20, bd->quor.interrupt);
    Put32(record, 24, card);
    return 1;
  });
}

WORD WINAPI qv8_get_card_info(void* record) {
  return Run("qv8_get_card_info", std::nullopt, [&](Bench& b, uint16_t card) -> Code {
    if (!record) return QVX_ERR_PARAM1;
    return b.View(card, [&](const Board* bd) -> Code {
      // Usable is not asked here, so the identity of a board can be read even while it is
      // resetting.
      if (!bd) return QVX_ERR_CARD_INVALID;
      std::memset(record, 0, 16);
      Put16(record, 0, card);
      Put16(record, 2, bd->version);
      Put32(record, 4, bd->serial);
      Put32(record, 8, bd->quor.identifier);
      Put16(record, 12, static_cast<uint16_t>(bd->connection));
      Put16(record, 14, QvxCardType(*bd));
      return 0;
    });
  });
}

WORD WINAPI qv2_card_check(BYTE* present, BYTE* kind, BYTE* revision) {
  // Each output pointer may be null if the caller does not want that value.
  return Run("qv2_card_check", std::nullopt, [&](Bench& b, uint16_t card) -> Code {
    return b.View(card, [&](const Board* bd) -> Code {
      if (Code c = Usable(bd)) return c;
      if (bd->type != 2) return QVX_ERR_QV2_CALL_ON_QVXM;
      if (present) *present = 1;
      if (kind) *kind = bd->qvx.cardKind;
      if (revision) *revision = bd->qvx.cardRevision;
      return 0;
    });
  });
}

WORD WINAPI qv8_type_check() {
  // A failed call returns 0. After a reset the value is 1 for the ROM system and 2 for a loaded
  // image.
  WORD os = 0;
  Run("qv8_type_check", std::nullopt, [&](Bench& b, uint16_t card) -> Code {
    return b.View(card, [&](const Board* bd) -> Code {
      if (Code c = Usable(bd)) return c;
      os = bd->qvx.os;
      return 0;
    });
  });
  return os;
}

WORD WINAPI qv8_get_os_version(char* text) {
  return Run("qv8_get_os_version", std::nullopt, [&](Bench& b, uint16_t card) -> Code {
    if (!text) return QVX_ERR_PARAM1;
    return b.View(card, [&](const Board* bd) -> Code {
      if (Code c = Usable(bd)) return c;
      const QvxBoard& q = bd->qvx;
      // A version found in the image itself takes precedence over the one configured for the
      // board; miniVersion serves when neither system is active.
      const std::string& v = q.os == 2   ? (q.imageVersion.empty() ? q.ramVersion : q.imageVersion)
                             : q.os == 1 ? (q.imageVersion.empty() ? q.romVersion : q.imageVersion)
                                         : q.miniVersion;
      // At most 88 characters are copied and a terminator added, so the caller's buffer needs 89
      // bytes.
      size_t n = std::min<size_t>(v.size(), 88);
      std::memcpy(text, v.data(), n);
      text[n] = 0;
      return 0;
    });
  });
}

// The exclusive lock of a board is a lock file beside the bench's state, held with flock, so
// that another process on the same bench (a second program, the server) is kept out until
// it is released or the holder ends. Locking a board this process holds again succeeds.
WORD WINAPI qv8_exclusive_lock(WORD mode) {
  return Run("qv8_exclusive_lock", std::nullopt, [&](Bench& b, uint16_t card) -> Code {
    if (mode != 0 && mode != 2) return QVX_ERR_PARAM1;
    std::lock_guard lock(Proc().mutex);
    if (mode == 0) {
      ReleaseLocks(card);
      return 0;
    }
    // Must come before the lookup: otherwise a forked child would find its parent's entry and
    // believe that it holds the lock itself.
    ForgetInheritedLocks();
    if (Proc().lockFds.count(card)) return 0;
    std::error_code ec;
    fs::create_directories(b.StateDir(), ec);
    std::string path = b.StateDir() + "/board-" + std::to_string(card) + ".exclusive";
    // The close-on-exec flag keeps the descriptor out of programs that this process starts by
    // exec; an inherited copy would keep the lock alive after release here.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return QVX_ERR_EXCLUSIVE;
    // LOCK_NB makes the call fail at once if another process holds the board, instead of blocking
    // with the mutex held.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return QVX_ERR_EXCLUSIVE;
    }
    // The descriptor stays open as long as the lock is wanted. Closing it in ReleaseLocks is what
    // gives the lock up; the file itself remains.
    Proc().lockFds[card] = fd;
    Proc().lockPid = ::getpid();
    return 0;
  });
}

// ---- errors and service requests ------------------------------------------------------------

WORD WINAPI qv8_set_error_handling(QvxErrorCallback cb) {
  std::lock_guard lock(Proc().mutex);
  // Unlike Select, this takes a null callback at its word and switches error callbacks off.
  Proc().errorCallback = cb;
  return 0;
}

WORD WINAPI qv8_get_error_class_and_code(BYTE* errorClass, BYTE* code) {
  Bench* b = Bench::Current();
  // Reading the pending error does not clear it; qv8_clear_error does. Without a bench both bytes
  // are 0.
  Code c = b ? b->Pending(Family::Qvx) : 0;
  if (errorClass) *errorClass = static_cast<BYTE>(c >> 8);
  if (code) *code = static_cast<BYTE>(c);
  return 0;
}

WORD WINAPI qv8_get_error_info(void* record) {
  if (!record) return Fail(QVX_ERR_PARAM1);
  Bench* b = Bench::Current();
  Code c = b ? b->Pending(Family::Qvx) : 0;
  std::lock_guard lock(Proc().mutex);
  // The record is 16 bytes long; the last four stay zero.
  std::memset(record, 0, 16);
  Put16(record, 0, c >> 8);
  Put16(record, 2, c & 0xFF);
  // Message and diagnosis outlive the error that set them, so each is reported only when the
  // pending error is of its class, and is 0 otherwise.
  Put16(record, 4, (c >> 8) == 5 ? Proc().message : 0);
  Put16(record, 6, (c >> 8) == 0x0B ? Proc().diagnosis : 0);
  Put16(record, 8, c);
  Put16(record, 10, static_cast<uint16_t>(Proc().selected < 0 ? 0xFFFF : Proc().selected));
  return 0;
}

WORD WINAPI qv8_get_message() {
  std::lock_guard lock(Proc().mutex);
  return Proc().message;
}

WORD WINAPI qv8_clear_error() {
  // The pending error and the message are cleared; the diagnosis stays stored, but
  // qv8_get_error_info hides it until an error of class 0x0B is pending.
  if (Bench* b = Bench::Current()) b->ClearPending(Family::Qvx);
  std::lock_guard lock(Proc().mutex);
  Proc().message = 0;
  return 0;
}

WORD WINAPI qv8_clear() { return qv8_clear_error(); }

WORD WINAPI qv8_set_service(QvxServiceCallback cb) {
  std::lock_guard lock(Proc().mutex);
  // Setting the callback does not start delivery; that also needs qv8_allow_requests.
  Proc().serviceCallback = cb;
  return 0;
}

WORD WINAPI qv8_allow_requests() {
  Bench* b = Bench::Current();
  if (!b || Selected() < 0) return Fail(QVX_ERR_NOT_STARTED);
  // The listener is installed again here, on the bench that is current now.
  ListenForRequests(*b);
  std::lock_guard lock(Proc().mutex);
  // From here on DeliverServiceRequest passes requests to the callback, including those raised
  // through qv8_out8_port, until qv8_exit clears the flag.
  Proc().requestsAllowed = true;
  return 0;
}
