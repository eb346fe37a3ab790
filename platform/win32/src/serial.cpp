// Serial ports over termios.
#include "win32/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "win32/clock.h"
#include "win32/error.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "fd_wait.h"

namespace w32 {

namespace {

struct Mapping {
  std::string device;
  std::shared_ptr<SerialPortPeer> peer;
};

std::mutex g_mutex;
std::map<unsigned, Mapping> g_mappings;
std::set<std::pair<dev_t, ino_t>> g_open;  // devices open in this process

// The registry's device for a port: a host path, or empty.
std::string RegistryDevice(unsigned number) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\KRT32\\Ports", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char value[4096] = {};
  DWORD size = sizeof value - 1, type = 0;
  std::string name = "COM" + std::to_string(number);
  LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  value[std::min<DWORD>(size, sizeof value - 1)] = '\0';
  return value;
}

speed_t SpeedOf(DWORD baud) {
  static const std::pair<DWORD, speed_t> table[] = {
      {110, B110},     {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
      {9600, B9600},   {19200, B19200}, {38400, B38400},   {57600, B57600},   {115200, B115200},
      {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (auto [b, s] : table)
    if (b == baud) return s;
  return B0;
}

DWORD BaudOf(speed_t speed) {
  static const std::pair<speed_t, DWORD> table[] = {
      {B110, 110},     {B300, 300},     {B600, 600},       {B1200, 1200},     {B2400, 2400},   {B4800, 4800},
      {B9600, 9600},   {B19200, 19200}, {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
      {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  for (auto [s, b] : table)
    if (s == speed) return b;
  return 0;
}

class SerialObject final : public IoObject {
 public:
  SerialObject(int fd, DWORD access, std::pair<dev_t, ino_t> id, std::shared_ptr<SerialPortPeer> peer)
      : fd_(fd), access_(access), id_(id), peer_(std::move(peer)) {
    int lines = 0;
    modemLines_ = ioctl(fd_, TIOCMGET, &lines) == 0;
  }
  ~SerialObject() override {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_open.erase(id_);
    }
    flock(fd_, LOCK_UN);
    close(fd_);
  }

  DWORD Read(void* buffer, DWORD count, DWORD* done) override {
    *done = 0;
    if (!(access_ & GENERIC_READ)) return ERROR_ACCESS_DENIED;
    if (count == 0) return ERROR_SUCCESS;
    COMMTIMEOUTS t;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      t = timeouts_;
    }
    auto* p = static_cast<uint8_t*>(buffer);
    auto take = [&]() -> DWORD {  // reads what is there without waiting
      for (;;) {
        ssize_t n = read(fd_, p + *done, count - *done);
        if (n > 0) {
          *done += static_cast<DWORD>(n);
          if (peer_) peer_->Read(static_cast<DWORD>(n));
          if (*done == count) return ERROR_SUCCESS;
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return HungUp() ? ERROR_GEN_FAILURE : ERROR_SUCCESS;  // raw mode: 0 is "nothing yet"
        if (errno != EAGAIN && errno != EWOULDBLOCK) return ErrorFromErrno(errno);
        return ERROR_SUCCESS;
      }
    };
    // MAXDWORD interval with no totals: what has arrived, at once.
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0)
      return take();
    // MAXDWORD interval and multiplier: what has arrived, else the first bytes within the constant.
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
        t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD) {
      if (peer_ && clock::IsVirtual()) peer_->AwaitIdle();
      if (DWORD e = take(); e != ERROR_SUCCESS || *done) return e;
      if (WaitFd(fd_, POLLIN, t.ReadTotalTimeoutConstant)) return take();
      return take();
    }
    const bool hasTotal = t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0;
    const uint64_t total = uint64_t(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
    const bool hasInterval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD;
    const int64_t start = clock::NowMs();
    int64_t lastByte = 0;
    for (;;) {
      DWORD before = *done;
      if (DWORD e = take(); e != ERROR_SUCCESS || *done == count) return e;
      const int64_t now = clock::NowMs();
      if (*done != before) lastByte = now;
      int64_t wait = -1;  // no limit
      if (hasTotal) wait = std::max<int64_t>(0, static_cast<int64_t>(std::min<uint64_t>(total, 0x7FFFFFFF)) - (now - start));
      if (hasInterval && *done) {
        int64_t w = std::max<int64_t>(0, lastByte + t.ReadIntervalTimeout - now);
        wait = wait < 0 ? w : std::min(wait, w);
      }
      if (peer_ && clock::IsVirtual()) {
        peer_->AwaitIdle();
        DWORD got = *done;
        if (DWORD e = take(); e != ERROR_SUCCESS || *done == count) return e;
        if (*done != got) continue;  // the device answered: the interval starts again
      }
      if (wait == 0) return take();
      if (!WaitFd(fd_, POLLIN, wait < 0 ? INFINITE : static_cast<DWORD>(wait))) return take();
    }
  }

  DWORD Write(const void* buffer, DWORD count, DWORD* done) override {
    *done = 0;
    if (!(access_ & GENERIC_WRITE)) return ERROR_ACCESS_DENIED;
    COMMTIMEOUTS t;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      t = timeouts_;
    }
    const bool hasTotal = t.WriteTotalTimeoutMultiplier != 0 || t.WriteTotalTimeoutConstant != 0;
    const uint64_t total = uint64_t(t.WriteTotalTimeoutMultiplier) * count + t.WriteTotalTimeoutConstant;
    const int64_t start = clock::NowMs();
    auto* p = static_cast<const uint8_t*>(buffer);
    DWORD err = ERROR_SUCCESS;
    while (*done < count) {
      ssize_t n = write(fd_, p + *done, count - *done);
      if (n > 0) {
        *done += static_cast<DWORD>(n);
        if (peer_) peer_->Written(static_cast<DWORD>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        err = ErrorFromErrno(errno);
        break;
      }
      if (peer_ && clock::IsVirtual()) {  // a simulated device takes what it can first
        peer_->AwaitIdle();
        pollfd ready = {fd_, POLLOUT, 0};
        if (poll(&ready, 1, 0) > 0) continue;
      }
      int64_t wait = -1;
      if (hasTotal) {
        wait = static_cast<int64_t>(std::min<uint64_t>(total, 0x7FFFFFFF)) - (clock::NowMs() - start);
        if (wait <= 0) break;
      }
      if (!WaitFd(fd_, POLLOUT, wait < 0 ? INFINITE : static_cast<DWORD>(wait)) && hasTotal &&
          clock::NowMs() - start >= static_cast<int64_t>(std::min<uint64_t>(total, 0x7FFFFFFF)))
        break;
    }
    return err;
  }

  DWORD Flush() override { return tcdrain(fd_) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno); }

  BOOL GetState(DCB* dcb) {
    termios tio;
    if (tcgetattr(fd_, &tio) != 0) return Fail(errno == ENOTTY ? ERROR_INVALID_FUNCTION : ErrorFromErrno(errno));
    std::lock_guard<std::mutex> lock(mutex_);
    DWORD length = dcb->DCBlength;
    *dcb = dcb_;
    dcb->DCBlength = length ? length : sizeof(DCB);
    dcb->fBinary = 1;
    dcb->BaudRate = BaudOf(cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
      case CS5: dcb->ByteSize = 5; break;
      case CS6: dcb->ByteSize = 6; break;
      case CS7: dcb->ByteSize = 7; break;
      default: dcb->ByteSize = 8; break;
    }
    if (!(tio.c_cflag & PARENB)) dcb->Parity = NOPARITY;
    else if (tio.c_cflag & CMSPAR) dcb->Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else dcb->Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    dcb->fParity = (tio.c_iflag & INPCK) ? 1 : 0;
    dcb->StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb->fOutxCtsFlow = (tio.c_cflag & CRTSCTS) ? 1 : 0;
    dcb->fOutX = (tio.c_iflag & IXON) ? 1 : 0;
    dcb->fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
    dcb->fTXContinueOnXoff = (tio.c_iflag & IXANY) ? 1 : 0;
    if (framingInHandle_) {
      dcb->ByteSize = dcb_.ByteSize;
      dcb->Parity = dcb_.Parity;
      dcb->StopBits = dcb_.StopBits;
    }
    dcb->XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb->XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    return TRUE;
  }

  BOOL SetState(const DCB* dcb) {
    termios tio;
    if (tcgetattr(fd_, &tio) != 0) return Fail(errno == ENOTTY ? ERROR_INVALID_FUNCTION : ErrorFromErrno(errno));
    speed_t speed = SpeedOf(dcb->BaudRate);
    if (speed == B0 || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY ||
        dcb->StopBits > TWOSTOPBITS)
      return Fail(ERROR_INVALID_PARAMETER);
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CREAD | CLOCAL;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= sizes[dcb->ByteSize - 5];
    switch (dcb->Parity) {
      case ODDPARITY: tio.c_cflag |= PARENB | PARODD; break;
      case EVENPARITY: tio.c_cflag |= PARENB; break;
      case MARKPARITY: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
      case SPACEPARITY: tio.c_cflag |= PARENB | CMSPAR; break;
      default: break;
    }
    if (dcb->StopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
    if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (dcb->fParity) tio.c_iflag |= INPCK;
    if (dcb->fOutX) tio.c_iflag |= IXON;
    if (dcb->fInX) tio.c_iflag |= IXOFF;
    if (dcb->fTXContinueOnXoff) tio.c_iflag |= IXANY;
    if (dcb->XonChar) tio.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar);
    if (dcb->XoffChar) tio.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) return Fail(ErrorFromErrno(errno));
    termios now;
    const tcflag_t hw = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    const bool kept = tcgetattr(fd_, &now) == 0 && (now.c_cflag & hw) == (tio.c_cflag & hw);
    std::lock_guard<std::mutex> lock(mutex_);
    // A pseudo-terminal keeps no framing: the handle remembers what was set.
    framingInHandle_ = !kept;
    dcb_ = *dcb;
    dcb_.fBinary = 1;
    SetLineLocked(TIOCM_DTR, dcb->fDtrControl != DTR_CONTROL_DISABLE);
    SetLineLocked(TIOCM_RTS, dcb->fRtsControl != RTS_CONTROL_DISABLE);
    return TRUE;
  }

  void SetTimeouts(const COMMTIMEOUTS& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    timeouts_ = t;
  }
  COMMTIMEOUTS Timeouts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timeouts_;
  }

  BOOL Purge(DWORD flags) {
    if (flags & ~DWORD(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) return Fail(ERROR_INVALID_PARAMETER);
    bool rx = flags & (PURGE_RXABORT | PURGE_RXCLEAR), tx = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    if (rx || tx) {
      int which = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
      int dropped = 0;
      if (rx && peer_ && clock::IsVirtual()) peer_->AwaitIdle();
      if (rx) ioctl(fd_, FIONREAD, &dropped);
      if (tcflush(fd_, which) != 0) return Fail(ErrorFromErrno(errno));
      if (dropped > 0 && peer_) peer_->Read(DWORD(dropped));  // taken from the port unread
    }
    return TRUE;
  }

  BOOL Escape(DWORD function) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (function) {
      case SETDTR: SetLineLocked(TIOCM_DTR, true); return TRUE;
      case CLRDTR: SetLineLocked(TIOCM_DTR, false); return TRUE;
      case SETRTS: SetLineLocked(TIOCM_RTS, true); return TRUE;
      case CLRRTS: SetLineLocked(TIOCM_RTS, false); return TRUE;
      default: return Fail(ERROR_INVALID_PARAMETER);
    }
  }

  BOOL ModemStatus(DWORD* status) {
    int lines = 0;
    *status = 0;
    if (modemLines_ && ioctl(fd_, TIOCMGET, &lines) == 0) {
      if (lines & TIOCM_CTS) *status |= MS_CTS_ON;
      if (lines & TIOCM_DSR) *status |= MS_DSR_ON;
      if (lines & TIOCM_RI) *status |= MS_RING_ON;
      if (lines & TIOCM_CD) *status |= MS_RLSD_ON;
    }
    return TRUE;
  }

 private:
  // Whether the other end of the line has gone (a pseudo-terminal's master closed).
  bool HungUp() const {
    pollfd p = {fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
  }
  static BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
  }
  void SetLineLocked(int bit, bool on) {
    lines_ = on ? (lines_ | bit) : (lines_ & ~bit);
    if (modemLines_) ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
  }

  int fd_;
  DWORD access_;
  std::pair<dev_t, ino_t> id_;
  std::shared_ptr<SerialPortPeer> peer_;
  bool modemLines_ = false;
  bool framingInHandle_ = false;
  std::mutex mutex_;
  DCB dcb_ = {};
  COMMTIMEOUTS timeouts_ = {};
  int lines_ = 0;
};

std::shared_ptr<SerialObject> LookupSerial(HANDLE h) {
  auto s = LookupHandle<SerialObject>(h);
  if (!s) SetLastError(ERROR_INVALID_HANDLE);
  return s;
}

}  // namespace

void RegisterSerialPort(unsigned number, const std::string& hostDevice, std::shared_ptr<SerialPortPeer> peer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (hostDevice.empty()) g_mappings.erase(number);
  else g_mappings[number] = Mapping{hostDevice, std::move(peer)};
}

unsigned SerialPortNumber(const char* name) {
  if (!name) return 0;
  if (std::strncmp(name, "\\\\.\\", 4) == 0) name += 4;
  if (strncasecmp(name, "COM", 3) != 0) return 0;
  const char* digits = name + 3;
  size_t n = std::strlen(digits);
  if (n > 0 && digits[n - 1] == ':') --n;
  if (n == 0 || n > 3 || digits[0] == '0') return 0;
  unsigned v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return 0;
    v = v * 10 + unsigned(digits[i] - '0');
  }
  return v <= 255 ? v : 0;
}

HANDLE OpenSerialPort(unsigned number, DWORD access) {
  std::string device = RegistryDevice(number);
  std::shared_ptr<SerialPortPeer> peer;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_mappings.find(number);
    if (device.empty() && it != g_mappings.end()) {
      device = it->second.device;
      peer = it->second.peer;
    }
  }
  if (device.empty()) device = "/dev/ttyS" + std::to_string(number - 1);
  int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) flags |= O_RDWR;
  else if (access & GENERIC_WRITE) flags |= O_WRONLY;
  else flags |= O_RDONLY;
  int fd = open(device.c_str(), flags);
  if (fd < 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  fstat(fd, &st);
  std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_open.count(id) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    g_open.insert(id);
  }
  return NewHandle(std::make_shared<SerialObject>(fd, access, id, std::move(peer)));
}

}  // namespace w32

using namespace w32;

BOOL WINAPI GetCommState(HANDLE h, LPDCB dcb) {
  auto s = LookupSerial(h);
  if (!s) return FALSE;
  if (!dcb) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return s->GetState(dcb);
}

BOOL WINAPI SetCommState(HANDLE h, LPDCB dcb) {
  auto s = LookupSerial(h);
  if (!s) return FALSE;
  if (!dcb) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return s->SetState(dcb);
}

BOOL WINAPI GetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts) {
  auto s = LookupSerial(h);
  if (!s || !timeouts) return FALSE;
  *timeouts = s->Timeouts();
  return TRUE;
}

BOOL WINAPI SetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts) {
  auto s = LookupSerial(h);
  if (!s || !timeouts) return FALSE;
  s->SetTimeouts(*timeouts);
  return TRUE;
}

BOOL WINAPI PurgeComm(HANDLE h, DWORD flags) {
  auto s = LookupSerial(h);
  return s ? s->Purge(flags) : FALSE;
}

BOOL WINAPI EscapeCommFunction(HANDLE h, DWORD function) {
  auto s = LookupSerial(h);
  return s ? s->Escape(function) : FALSE;
}

BOOL WINAPI GetCommModemStatus(HANDLE h, LPDWORD status) {
  auto s = LookupSerial(h);
  if (!s || !status) return FALSE;
  return s->ModemStatus(status);
}

BOOL WINAPI SetupComm(HANDLE h, DWORD, DWORD) { return LookupSerial(h) ? TRUE : FALSE; }
